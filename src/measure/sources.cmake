# The spectrum files: formats, names and the files on the disk.
target_sources(spectro_files PRIVATE
  measure/dat_reader.cpp
  measure/dat_reader.h
  measure/file_calls.cpp
  measure/file_calls.h
  measure/file_names.cpp
  measure/file_names.h
  measure/file_replacement.cpp
  measure/file_replacement.h
  measure/file_stream.cpp
  measure/file_stream.h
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
)
