# The shared acquisition state: the program-wide variables, the test counters,
# short strings and the text formats.
target_sources(spectro_state PRIVATE
  state/acquisition_state.cpp
  state/acquisition_state.h
  state/instrumentation.cpp
  state/instrumentation.h
  state/short_string.h
  state/text_format.h
)
