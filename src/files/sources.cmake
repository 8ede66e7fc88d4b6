# The spectrum files: formats, names and the files on the disk.
target_sources(spectro_files PRIVATE
  measure/dat_reader.cpp
  measure/dat_reader.h
  measure/file_calls.h
  measure/file_names.cpp
  measure/file_names.h
  measure/file_replacement.h
  measure/file_stream.cpp
  measure/file_stream.h
  measure/file_system.h
  measure/live_snapshot.cpp
  measure/live_snapshot.h
  measure/live_snapshot_place.h
  measure/spectrum_file_io.cpp
  measure/spectrum_file_io.h
  measure/spectrum_format.cpp
  measure/spectrum_format.h
)
# The operations: live measurement, the monitor, F4 to F7, the recovery file.
target_sources(spectro_program PRIVATE
  measure/acquisition_monitor.cpp
  measure/acquisition_monitor.h
  measure/exposure_clock.cpp
  measure/exposure_clock.h
  measure/file_operations.cpp
  measure/file_operations.h
  measure/live_measurement.cpp
  measure/live_measurement.h
  measure/recovery_file.cpp
  measure/recovery_file.h
  measure/recovery_file_name.cpp
  measure/recovery_location.h
)
# What each platform's file system does its own way: the file calls, the safe
# replacement, names and the recovery file's place.
if(WIN32)
  target_sources(spectro_files PRIVATE
    measure/win32/file_calls_win32.cpp
    measure/win32/file_replacement_win32.cpp
    measure/win32/file_system_win32.cpp
    measure/win32/live_snapshot_place_win32.cpp
    measure/win32/local_app_data.cpp
    measure/win32/local_app_data.h
    measure/win32/win32_errors.cpp
    measure/win32/win32_errors.h
  )
  target_sources(spectro_program PRIVATE measure/win32/recovery_location_win32.cpp)
else()
  target_sources(spectro_files PRIVATE
    measure/posix/file_calls_posix.cpp
    measure/posix/file_replacement_posix.cpp
    measure/posix/file_system_posix.cpp
    measure/posix/live_snapshot_place_posix.cpp
  )
  target_sources(spectro_program PRIVATE measure/posix/recovery_location_posix.cpp)
endif()
