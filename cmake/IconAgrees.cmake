# Test: the pixels checked in for cross builds, and the Windows icon, show the same picture as
# resources/orvalet.png. Run with -DTOOL= -DBUILT= (the pixels made from the PNG) -DRESOURCES= -DSCRATCH=
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${BUILT}" "${RESOURCES}/orvalet-32.argb"
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "resources/orvalet-32.argb is not what orvalet.png makes: copy ${BUILT} over it")
endif()
execute_process(COMMAND "${TOOL}" "${RESOURCES}/orvalet.ico" "${SCRATCH}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "resources/orvalet.ico cannot be read as a 32x32 image")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${BUILT}" "${SCRATCH}" RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "resources/orvalet.ico shows another picture than orvalet.png")
endif()
message(STATUS "1 passed, 0 failed")
