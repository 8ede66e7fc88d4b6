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
# What the process needs before it opens anything, on each platform.
target_sources(spectro_program PRIVATE core/process_setup.h)
if(WIN32)
  target_sources(spectro_program PRIVATE core/win32/process_setup_win32.cpp)
else()
  target_sources(spectro_program PRIVATE core/posix/process_setup_posix.cpp)
endif()
