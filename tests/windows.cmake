# The Windows build's tests: the Qt Test programs that do not need POSIX, built as Windows
# programs and run under Wine (offscreen), and one end-to-end road through the real
# orvalet.exe on Xvfb. All carry the labels "wine" and "windows"; they share one Wine prefix
# under the build folder, made afresh by the first and ended by the last.
set(ORVALET_PESTANDIN "${PROJECT_BINARY_DIR}/../pestandin.exe" CACHE FILEPATH
    "The 32-bit Windows stand-in program (built by the host build)")
get_filename_component(host_build "${ORVALET_PESTANDIN}" DIRECTORY)
set(ORVALET_MARKER32 "${host_build}/pemarker32.dll" CACHE FILEPATH "The 32-bit marker DLL (built by the host build)")
set(ORVALET_MARKER64 "${host_build}/pemarker64.dll" CACHE FILEPATH "The 64-bit marker DLL (built by the host build)")
set(ORVALET_WINEPREFIX "${PROJECT_BINARY_DIR}/wineprefix")
set(wine_test "${PROJECT_SOURCE_DIR}/tools/wine-test.sh")
# Each Wine test as this host allows: through Wine's 64-bit loader, with the 64-bit stand-ins,
# where the kernel runs no 32-bit programs (tests/helpers/hostbits.sh).
set(host "${PROJECT_SOURCE_DIR}/tests/helpers/hostbits.sh")
set(wine_env "WINEPREFIX=${ORVALET_WINEPREFIX}" "WINEDEBUG=-all")

add_test(NAME win_prefix COMMAND "${host}" "${wine_test}" setup)
add_test(NAME win_prefix_end COMMAND "${host}" "${wine_test}" end)
set_tests_properties(win_prefix PROPERTIES FIXTURES_SETUP winprefix TIMEOUT 200)
set_tests_properties(win_prefix_end PROPERTIES FIXTURES_CLEANUP winprefix TIMEOUT 60)
set_tests_properties(win_prefix win_prefix_end PROPERTIES LABELS "wine;windows" ENVIRONMENT "${wine_env}")

# Offscreen Qt on Windows reads fonts only from a folder it is given: one with no font in it,
# so that the launcher's own faces are all there is, as on a desktop that has none of its own.
set(win_no_fonts "${CMAKE_CURRENT_BINARY_DIR}/no-fonts")
file(MAKE_DIRECTORY "${win_no_fonts}")
set(win_fonts "QT_QPA_FONTDIR=Z:${win_no_fonts}")

# One Qt Test program built as a Windows program, once, from SOURCE (the folder and name of its
# .cpp under tests/, whose file name is the program's); CORE: a test of the core alone, which
# links no widgets.
function(win_test_program source)
  cmake_parse_arguments(arg "CORE" "" "" ${ARGN})
  get_filename_component(name "${source}" NAME)
  if(TARGET ${name})
    return()
  endif()
  qt_add_executable(${name} ${source}.cpp)
  if(arg_CORE)
    target_link_libraries(${name} PRIVATE orvalettestcore orvalet_options)
  else()
    target_link_libraries(${name} PRIVATE orvalettestsupport orvalet_options)
    # The static Qt links only the Windows platform plugin by itself; the tests run offscreen.
    qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
  endif()
endfunction()

# win_test(SOURCE [CORE] [ENV VAR=VALUE...] [FUNCTIONS test functions...]): one Qt Test program
# as a Windows program under Wine, all of it or the functions named.
function(win_test source)
  cmake_parse_arguments(arg "CORE" "TEST" "ENV;FUNCTIONS" ${ARGN})
  get_filename_component(name "${source}" NAME)
  if(NOT arg_TEST)
    set(arg_TEST ${name})
  endif()
  if(arg_CORE)
    win_test_program(${source} CORE)
  else()
    win_test_program(${source})
  endif()
  add_test(NAME win_${arg_TEST} COMMAND "${host}" "${wine_test}" run ${arg_TEST} $<TARGET_FILE:${name}> ${arg_FUNCTIONS})
  set_tests_properties(win_${arg_TEST} PROPERTIES LABELS "wine;windows" FIXTURES_REQUIRED winprefix
    ENVIRONMENT "${wine_env};QT_QPA_PLATFORM=offscreen;${win_fonts};${arg_ENV}" TIMEOUT 150)
endfunction()

win_test(setting/tst_versionsetting CORE)
win_test(launch/programs/tst_programfile CORE)
win_test(gui/tst_launchprompt)
win_test(launch/tst_launchsequence CORE)
win_test(gui/tst_versionselection)
win_test(gui/tst_helpdialog)
win_test(desktop/tst_keyboardkeeper)
win_test(gui/tst_appearance)
win_test(launch/programs/tst_createprocess CORE)
win_test(startup/tst_onelauncher CORE)
# Of the platform tests, those that are not about POSIX starts (tst_createprocess has the Windows ones).
win_test(platform/tst_platform CORE FUNCTIONS aStepTimerNeverEndsItsIntervalEarly aFailureNoHandlerTrapsEndsInTheDefaultReport)
foreach(target tst_createprocess tst_platform)
  target_compile_definitions(${target} PRIVATE STANDIN_BINARY="Z:${ORVALET_PESTANDIN}"
                                               STANDIN64_BINARY="Z:${host_build}/pestandin64.exe")
endforeach()

# A game folder the player may not write, as an administrator's install leaves it: the test
# program, then the deployed orvalet.exe on Xvfb, as an ordinary user in a prefix of that
# user's own (needs root to drop to one; skipped otherwise).
win_test_program(setting/tst_virtualstore CORE)
add_test(NAME win_virtualstore
  COMMAND "${host}" "${PROJECT_SOURCE_DIR}/tools/with-display.sh" "${CMAKE_CURRENT_SOURCE_DIR}/roads/wine/windows_virtualstore_test.sh"
          $<TARGET_FILE:tst_virtualstore> "${ORVALET_DEPLOY_DIR}/orvalet.exe" "${ORVALET_PESTANDIN}"
          "${CMAKE_CURRENT_BINARY_DIR}/virtualstore")
set_tests_properties(win_virtualstore PROPERTIES LABELS "wine;windows;unprivileged;x11" TIMEOUT 240
  SKIP_RETURN_CODE 77)

# The real, deployed orvalet.exe, clicked on Xvfb; it makes a prefix of its own on that display.
add_test(NAME win_endtoend
  COMMAND "${host}" "${PROJECT_SOURCE_DIR}/tools/with-display.sh" "${CMAKE_CURRENT_SOURCE_DIR}/roads/wine/wine_endtoend_test.sh"
          "${ORVALET_DEPLOY_DIR}/orvalet.exe" "${ORVALET_PESTANDIN}" "${host_build}/pestandin64.exe"
          "${ORVALET_MARKER32}" "${ORVALET_MARKER64}"
          "${CMAKE_OBJDUMP}" "${CMAKE_CURRENT_BINARY_DIR}/endtoend")
set_tests_properties(win_endtoend PROPERTIES LABELS "wine;windows;x11" TIMEOUT 240)

# The Linux launcher and the deployed orvalet.exe in one game folder, each started beside the
# other: one launcher per folder across the two builds.
add_test(NAME win_beside_the_linux_build
  COMMAND "${host}" "${PROJECT_SOURCE_DIR}/tools/with-display.sh" "${CMAKE_CURRENT_SOURCE_DIR}/roads/wine/two_builds_one_folder_test.sh"
          "${host_build}/zelk-orvalet" "${ORVALET_DEPLOY_DIR}/orvalet.exe" "${host_build}/standin"
          "${CMAKE_CURRENT_BINARY_DIR}/twobuilds")
set_tests_properties(win_beside_the_linux_build PROPERTIES LABELS "wine;windows;x11" TIMEOUT 240)

# The same pixels whatever fonts Wine finds on the system: the deployed orvalet.exe's windows
# in prefixes of their own with this machine's fonts, DejaVu alone, Liberation 1 alone, none.
add_test(NAME win_same_pixels_with_any_fonts
  COMMAND "${host}" "${PROJECT_SOURCE_DIR}/tools/with-display.sh" "${CMAKE_CURRENT_SOURCE_DIR}/roads/wine/wine_same_pixels_test.sh"
          "${ORVALET_DEPLOY_DIR}/orvalet.exe" "${CMAKE_CURRENT_BINARY_DIR}/samepixels")
set_tests_properties(win_same_pixels_with_any_fonts PROPERTIES LABELS "wine;windows;x11" TIMEOUT 480)

# The deployed orvalet.exe's prompt on Xvfb, and the DLLs loaded with it.
add_test(NAME win_first_window_dlls
  COMMAND "${host}" "${PROJECT_SOURCE_DIR}/tools/with-display.sh" "${CMAKE_CURRENT_SOURCE_DIR}/roads/wine/wine_first_window_dlls_test.sh"
          "${ORVALET_DEPLOY_DIR}/orvalet.exe" "${ORVALET_PESTANDIN}" "${CMAKE_CURRENT_BINARY_DIR}/firstwindowdlls")
set_tests_properties(win_first_window_dlls PROPERTIES LABELS "wine;windows;x11" TIMEOUT 240)

# What a player copies: the zip and deploy/ that the windows-package step lays out.
add_test(NAME win_package
  COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/roads/release/windows_package_test.sh" "${ORVALET_ZIP}" "${ORVALET_DEPLOY_DIR}"
          "${CMAKE_OBJDUMP}" "${PROJECT_VERSION}")
set_tests_properties(win_package PROPERTIES LABELS "windows" TIMEOUT 60)

# The deployed orvalet.exe on Xvfb with no window manager, in a prefix as Wine makes it, where
# Wine's windows are managed: each window has the keyboard as it appears.
add_test(NAME win_keyboard_default_prefix
  COMMAND "${host}" "${PROJECT_SOURCE_DIR}/tools/with-display.sh" "${CMAKE_CURRENT_SOURCE_DIR}/roads/wine/wine_default_prefix_keyboard_test.sh"
          "${ORVALET_DEPLOY_DIR}/orvalet.exe" "${ORVALET_PESTANDIN}" "${CMAKE_CURRENT_BINARY_DIR}/defaultprefix")
set_tests_properties(win_keyboard_default_prefix PROPERTIES LABELS "wine;windows;x11" TIMEOUT 240)
