# What the windowed console bindings (SDL2 on Linux, Win32 on Windows) share:
# scaling the picture into a window, its place in the window, the part that
# changed, the PC keyboard's codes, the key queue, the names of the screen
# pictures, the frames presents keep to and the lines of the presentation trace. Pure, no system calls: a library of its own, also for its tests.
# picture_file.h is declared here and implemented by each binding.
add_library(spectro_window_parts STATIC
  console/window/changed_part.cpp
  console/window/changed_part.h
  console/window/frames.cpp
  console/window/frames.h
  console/window/key_focus.cpp
  console/window/key_focus.h
  console/window/key_queue.h
  console/window/pc_keyboard.cpp
  console/window/pc_keyboard.h
  console/window/picture_file.h
  console/window/picture_scaler.cpp
  console/window/picture_scaler.h
  console/window/screen_geometry.cpp
  console/window/screen_geometry.h
  console/window/screenshot_name.cpp
  console/window/screenshot_name.h
  console/window/trace_line.cpp
  console/window/trace_line.h
)
target_link_libraries(spectro_window_parts PUBLIC spectro_console)
spectro_warnings(spectro_window_parts)
spectro_layer(spectro_window_parts console)
