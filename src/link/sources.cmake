target_sources(spectro_logic PRIVATE
  link/receive_logic.cpp
)

# The port constants, one object per serial port; each deliverable links one.
foreach(port 1 2)
  add_library(spectro_port_com${port} OBJECT link/port_constants.cpp)
  target_include_directories(spectro_port_com${port} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(spectro_port_com${port} PRIVATE SPECTRO_SERIAL_PORT=${port})
  spectro_warnings(spectro_port_com${port})
endforeach()
