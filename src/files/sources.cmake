# The spectrum files: formats, names, the files on the disk and the live
# snapshot.
target_sources(spectro_files PRIVATE
  files/dat_reader.cpp
  files/dat_reader.h
  files/file_calls.h
  files/file_names.cpp
  files/file_names.h
  files/file_replacement.h
  files/file_stream.cpp
  files/file_stream.h
  files/file_system.h
  files/live_snapshot.cpp
  files/live_snapshot.h
  files/live_snapshot_place.h
  files/spectrum_file_io.cpp
  files/spectrum_file_io.h
  files/spectrum_format.cpp
  files/spectrum_format.h
)
# What each platform's file system does its own way: the file calls, the safe
# replacement, names and the live snapshot's place.
if(WIN32)
  target_sources(spectro_files PRIVATE
    files/win32/device_names.h
    files/win32/file_calls_win32.cpp
    files/win32/file_replacement_win32.cpp
    files/win32/file_system_win32.cpp
    files/win32/live_snapshot_place_win32.cpp
    files/win32/local_app_data.cpp
    files/win32/local_app_data.h
    files/win32/win32_errors.cpp
    files/win32/win32_errors.h
  )
else()
  target_sources(spectro_files PRIVATE
    files/posix/file_calls_posix.cpp
    files/posix/file_replacement_posix.cpp
    files/posix/file_system_posix.cpp
    files/posix/live_snapshot_place_posix.cpp
  )
endif()
