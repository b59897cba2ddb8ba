# orvalet_test_functions(TARGET [TIMEOUT seconds] [LABELS ...] [WRAPPER command...]): a CTest test
# `TARGET:function` for each test function of the Qt Test program TARGET, so that CTest runs them
# side by side; each is run through WRAPPER (e.g. tools/with-display.sh). The functions are asked
# of the program itself (-functions) as CTest starts, so a new one needs no line here.
function(orvalet_test_functions target)
  cmake_parse_arguments(arg "" "TIMEOUT" "LABELS;WRAPPER" ${ARGN})
  set(listing "${CMAKE_CURRENT_BINARY_DIR}/${target}_functions.cmake")
  file(GENERATE OUTPUT "${listing}" CONTENT "set(program [==[$<TARGET_FILE:${target}>]==])
set(name [==[${target}]==])
set(wrapper [==[${arg_WRAPPER}]==])
set(timeout [==[${arg_TIMEOUT}]==])
set(labels [==[${arg_LABELS}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TestFunctionsList.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${listing}")
endfunction()
