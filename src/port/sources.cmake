# The port model, the receive handler and the serial port's set-up.
target_sources(spectro_port PRIVATE
  port/port_constants.h
  port/port_io.cpp
  port/port_io.h
  port/port_io_test_hooks.h
  port/receive_interrupt.cpp
  port/receive_interrupt.h
  port/receive_logic.cpp
  port/receive_logic.h
  port/serial_device.h
  port/serial_device_name.cpp
  port/serial_port.cpp
  port/serial_port.h
  port/uart_registers.h
)

# The port constants, one object per serial port; each deliverable links one.
foreach(port 1 2)
  add_library(spectro_port_com${port} OBJECT port/port_constants.cpp)
  target_include_directories(spectro_port_com${port} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(spectro_port_com${port} PRIVATE SPECTRO_SERIAL_PORT=${port})
  spectro_warnings(spectro_port_com${port})
  spectro_layer(spectro_port_com${port} port)
endforeach()

# Serial devices behind the port model, one linked into each executable: the
# Linux tty (on Windows the Win32 device) for the deliverables and the tests of
# the real line, the scripted one for in-process tests. Object libraries, like the console bindings.
find_package(Threads REQUIRED)
if(WIN32)
  include(port/win32/sources.cmake)
else()
  add_library(spectro_serial_tty OBJECT
    port/tty/marked_input.cpp
    port/tty/marked_input.h
    port/tty/tty_device.cpp
    port/tty/tty_device.h
    port/tty/tty_line.cpp
    port/tty/tty_line.h
  )
  target_link_libraries(spectro_serial_tty PUBLIC spectro_port Threads::Threads)
  spectro_warnings(spectro_serial_tty)
  spectro_layer(spectro_serial_tty port)
endif()

add_library(spectro_serial_headless OBJECT
  port/headless/serial_script.cpp
  port/headless/serial_script.h
)
target_link_libraries(spectro_serial_headless PUBLIC spectro_port spectro_console_headless)
spectro_warnings(spectro_serial_headless)
spectro_layer(spectro_serial_headless port)
