target_sources(spectro_logic PRIVATE
  measure/acquisition_monitor.cpp
  measure/live_measurement.cpp
)
