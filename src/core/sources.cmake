target_sources(spectro_state PRIVATE
  core/acquisition_state.cpp
  core/acquisition_state.h
  core/instrumentation.cpp
  core/instrumentation.h
  core/short_string.h
  core/text_format.h
)
target_sources(spectro_program PRIVATE
  core/key_loop.cpp
  core/key_loop.h
  core/program.cpp
  core/program.h
)
