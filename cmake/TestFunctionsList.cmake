# Read by CTest as it starts (cmake/TestFunctions.cmake): one test for each function `program`
# lists, or one that fails and says why where the program is not built or lists none.
if(EXISTS "${program}")
  execute_process(COMMAND "${program}" -functions OUTPUT_VARIABLE listed ERROR_VARIABLE said
                  RESULT_VARIABLE status TIMEOUT 60)
else()
  set(status "not built")
endif()
string(REGEX MATCHALL "[A-Za-z_][A-Za-z_0-9]*\\(\\)" functions "${listed}")
if(NOT status EQUAL 0 OR NOT functions)
  add_test("${name}" "${CMAKE_COMMAND}" -E echo "${program} -functions: ${status} ${said}")
  set_tests_properties("${name}" PROPERTIES WILL_FAIL TRUE)
  return()
endif()
foreach(function IN LISTS functions)
  string(REPLACE "()" "" function "${function}")
  add_test("${name}:${function}" ${wrapper} "${program}" "${function}")
  set_tests_properties("${name}:${function}" PROPERTIES TIMEOUT "${timeout}" LABELS "${labels}")
endforeach()
