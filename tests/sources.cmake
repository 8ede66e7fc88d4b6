# The test sources that the Linux build and the Windows build (tests/windows)
# both compile, so that a test added here runs on both platforms.
set(SPECTRO_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/unit/acquisition_state_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/drawing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/line_editor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/markers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/measurement_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/panel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/plot_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/quit_request_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/sensitivity_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/startup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/readout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/recovery_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/run_end_screen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/stall_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/receive_logic_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit/receive_concurrency_test.cpp
)

# The link tests of the program built for serial port `port` (1 or 2), into
# the variable `out`; the port's own set-up only with COM2.
function(spectro_link_test_sources port out)
  set(sources ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/link/link_fixture.cpp
              ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/link/pic_mask_test.cpp)
  if(port EQUAL 2)
    list(APPEND sources ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/link/serial_port_test.cpp
                        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/link/program_serial_test.cpp)
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
