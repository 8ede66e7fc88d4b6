target_sources(spectro_logic PRIVATE
  link/port_io.cpp
  link/readout.cpp
  link/receive_interrupt.cpp
  link/receive_logic.cpp
  link/sensitivity.cpp
  link/serial_port.cpp
)

# The port constants, one object per serial port; each deliverable links one.
foreach(port 1 2)
  add_library(spectro_port_com${port} OBJECT link/port_constants.cpp)
  target_include_directories(spectro_port_com${port} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(spectro_port_com${port} PRIVATE SPECTRO_SERIAL_PORT=${port})
  spectro_warnings(spectro_port_com${port})
endforeach()

# Serial devices behind the port model, one linked into each executable: the
# Linux tty for the deliverables and the tests of the real line, the scripted
# one for in-process tests. Object libraries, like the console bindings.
find_package(Threads REQUIRED)
add_library(spectro_serial_tty OBJECT
  link/tty/marked_input.cpp
  link/tty/tty_device.cpp
  link/tty/tty_line.cpp
)
target_link_libraries(spectro_serial_tty PUBLIC spectro_logic Threads::Threads)
spectro_warnings(spectro_serial_tty)

add_library(spectro_serial_headless OBJECT link/headless/serial_script.cpp)
target_link_libraries(spectro_serial_headless PUBLIC spectro_logic)
spectro_warnings(spectro_serial_headless)
