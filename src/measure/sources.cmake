target_sources(spectro_logic PRIVATE
  measure/acquisition_monitor.cpp
  measure/dat_reader.cpp
  measure/exposure_clock.cpp
  measure/file_names.cpp
  measure/file_replacement.cpp
  measure/file_stream.cpp
  measure/live_measurement.cpp
  measure/recovery_file.cpp
  measure/spectrum_file_io.cpp
  measure/file_operations.cpp
  measure/spectrum_format.cpp
)
target_sources(spectro_logic PRIVATE measure/file_calls.cpp)
