# End-to-end tests on a real X server: each case starts its own Xvfb and
# openbox on a free display, drives the built program through the X tools
# that the Makefile installs, and stops everything again.
find_package(Python3 COMPONENTS Interpreter)

set(MEMOBAR_E2E_DRIVER ${CMAKE_CURRENT_SOURCE_DIR}/e2e/memobar_e2e.py)

if(NOT Python3_Interpreter_FOUND)
  # Configuring still works; the suite then fails and says why.
  add_test(NAME e2e COMMAND sh -c "echo 'python3 not found: the end-to-end suite needs it'; exit 1")
  set_tests_properties(e2e PROPERTIES LABELS e2e)
  return()
endif()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MEMOBAR_E2E_DRIVER})
execute_process(COMMAND ${Python3_EXECUTABLE} ${MEMOBAR_E2E_DRIVER} --list
                OUTPUT_VARIABLE e2e_cases OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE e2e_list_result)
if(NOT e2e_list_result EQUAL 0 OR e2e_cases STREQUAL "")
  message(FATAL_ERROR "cannot list the end-to-end cases of ${MEMOBAR_E2E_DRIVER}")
endif()
string(REPLACE "\n" ";" e2e_cases "${e2e_cases}")

foreach(case IN LISTS e2e_cases)
  add_test(NAME e2e_${case}
           COMMAND ${Python3_EXECUTABLE} ${MEMOBAR_E2E_DRIVER} $<TARGET_FILE:memobar> ${case})
  set_tests_properties(e2e_${case} PROPERTIES LABELS e2e TIMEOUT 180)
endforeach()
