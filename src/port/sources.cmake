# The port model, the receive handler and the serial port's set-up.
target_sources(spectro_port PRIVATE
  link/port_constants.h
  link/port_io.cpp
  link/port_io.h
  link/port_io_test_hooks.h
  link/receive_interrupt.cpp
  link/receive_interrupt.h
  link/receive_logic.cpp
  link/receive_logic.h
  link/serial_device.h
  link/serial_device_name.cpp
  link/serial_port.cpp
  link/serial_port.h
  link/uart_registers.h
)
# The commands to the instrument, which show what they did.
target_sources(spectro_program PRIVATE
  link/readout.cpp
  link/readout.h
  link/send_byte.cpp
  link/send_byte.h
  link/sensitivity.cpp
  link/sensitivity.h
)

# The port constants, one object per serial port; each deliverable links one.
foreach(port 1 2)
  add_library(spectro_port_com${port} OBJECT link/port_constants.cpp)
  target_include_directories(spectro_port_com${port} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(spectro_port_com${port} PRIVATE SPECTRO_SERIAL_PORT=${port})
  spectro_warnings(spectro_port_com${port})
endforeach()

# Serial devices behind the port model, one linked into each executable: the
# Linux tty (on Windows the Win32 device) for the deliverables and the tests of
# the real line, the scripted one for in-process tests. Object libraries, like the console bindings.
find_package(Threads REQUIRED)
if(WIN32)
  include(link/win32/sources.cmake)
else()
  add_library(spectro_serial_tty OBJECT
    link/tty/marked_input.cpp
    link/tty/marked_input.h
    link/tty/tty_device.cpp
    link/tty/tty_device.h
    link/tty/tty_line.cpp
    link/tty/tty_line.h
  )
  target_link_libraries(spectro_serial_tty PUBLIC spectro_port Threads::Threads)
  spectro_warnings(spectro_serial_tty)
  spectro_layer(spectro_serial_tty port)
endif()

add_library(spectro_serial_headless OBJECT
  link/headless/serial_script.cpp
  link/headless/serial_script.h
)
target_link_libraries(spectro_serial_headless PUBLIC spectro_port spectro_console_headless)
spectro_warnings(spectro_serial_headless)
spectro_layer(spectro_serial_headless port)
