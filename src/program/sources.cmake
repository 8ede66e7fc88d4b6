# The program: start-up, the key loop and Shutdown, and the operations of the
# keys: F3 and the acquisition monitor, the exposure clock, F4 to F7, the
# recovery file, the live snapshot's writing, the F8 read-out, the F9
# sensitivity and SendByte.
target_sources(spectro_program PRIVATE
  program/acquisition_monitor.cpp
  program/acquisition_monitor.h
  program/exposure_clock.cpp
  program/exposure_clock.h
  program/file_operations.cpp
  program/file_operations.h
  program/key_loop.cpp
  program/key_loop.h
  program/live_measurement.cpp
  program/live_measurement.h
  program/live_snapshot_keeper.cpp
  program/live_snapshot_keeper.h
  program/process_setup.h
  program/program.cpp
  program/program.h
  program/readout.cpp
  program/readout.h
  program/recovery_file.cpp
  program/recovery_file.h
  program/recovery_file_name.cpp
  program/recovery_location.h
  program/send_byte.cpp
  program/send_byte.h
  program/sensitivity.cpp
  program/sensitivity.h
)
# What the process needs before it opens anything, and the recovery file's
# place, on each platform.
if(WIN32)
  target_sources(spectro_program PRIVATE program/win32/process_setup_win32.cpp
                                         program/win32/recovery_location_win32.cpp)
else()
  target_sources(spectro_program PRIVATE program/posix/process_setup_posix.cpp
                                         program/posix/recovery_location_posix.cpp)
endif()
