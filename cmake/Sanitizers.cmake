# The sanitizer build (tools/test-sanitized.sh): every C and C++ target instrumented by
# AddressSanitizer and UndefinedBehaviorSanitizer, which stop the program at the first report.
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

# The sanitizers' options and suppressions built into every program: without /proc the runtime
# reads no environment, and a program a test starts with an environment of its own keeps them.
file(READ "${PROJECT_SOURCE_DIR}/tools/sanitizers/asan.supp" suppressions)
string(REGEX REPLACE "#[^\n]*" "" suppressions "${suppressions}")
string(REGEX REPLACE "\n+" "\\\\n" suppressions "${suppressions}")
set(ORVALET_ASAN_SUPPRESSIONS "${suppressions}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/sanitizers/asan.supp")
configure_file("${CMAKE_CURRENT_LIST_DIR}/sanitizerdefaults.cpp.in"
               "${PROJECT_BINARY_DIR}/sanitizerdefaults.cpp" @ONLY)
add_library(orvalet_sanitizer_defaults OBJECT "${PROJECT_BINARY_DIR}/sanitizerdefaults.cpp")
# The runtime asks for them as it starts, before anything it instruments may run.
target_compile_options(orvalet_sanitizer_defaults PRIVATE -fno-sanitize=all)
# Into every program the build makes; the libraries leave them to the program.
link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:orvalet_sanitizer_defaults>")
