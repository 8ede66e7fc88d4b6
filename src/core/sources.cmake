target_sources(spectro_logic PRIVATE
  core/acquisition_state.cpp
  core/instrumentation.cpp
  core/key_loop.cpp
  core/program.cpp
)
