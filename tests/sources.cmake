# The test sources that the Linux build and the Windows build (tests/windows)
# both compile, so that a test added here runs on both platforms.
set(SPECTRO_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/state/acquisition_state_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console/drawing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen/line_editor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen/markers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program/measurement_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen/panel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen/plot_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program/quit_request_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program/sensitivity_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program/startup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program/readout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program/recovery_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program/live_snapshot_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program/run_end_screen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program/stall_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port/receive_logic_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/port/receive_concurrency_test.cpp
)

# The link tests of the program built for serial port `port` (1 or 2), into
# the variable `out`; the port's own set-up only with COM2.
function(spectro_link_test_sources port out)
  set(sources ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/port/link_fixture.cpp
              ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/port/pic_mask_test.cpp)
  if(port EQUAL 2)
    list(APPEND sources ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/port/serial_port_test.cpp
                        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/program_serial_test.cpp)
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
