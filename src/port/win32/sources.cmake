# The serial device on a Win32 communications port, for the Windows programs:
# an object library like the Linux tty device.
add_library(spectro_serial_win32 OBJECT
  port/win32/win32_device.cpp
  port/win32/win32_device.h
  port/win32/win32_line.cpp
  port/win32/win32_line.h
)
target_compile_definitions(spectro_serial_win32 PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX UNICODE
                                                        _UNICODE)
target_link_libraries(spectro_serial_win32 PUBLIC spectro_port Threads::Threads)
spectro_warnings(spectro_serial_win32)
spectro_layer(spectro_serial_win32 port)
