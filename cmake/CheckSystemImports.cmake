# Fails unless EXE imports only DLLs that every Windows (and Wine) has.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
set(system advapi32 comdlg32 d3d9 d3d11 dwmapi dwrite dxgi gdi32 imm32 kernel32 msvcrt netapi32
    ole32 oleaut32 setupapi shell32 shlwapi user32 userenv uxtheme version winmm ws2_32 wtsapi32
    authz mpr opengl32 d2d1 shcore)
set(foreign "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "DLL Name: ([^ ]+)\\.[dD][lL][lL].*" "\\1" dll "${line}")
  string(TOLOWER "${dll}" dll)
  # api-ms-win-*: Windows' own API sets.
  if(NOT dll IN_LIST system AND NOT dll MATCHES "^api-ms-win-")
    list(APPEND foreign "${dll}.dll")
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${EXE} needs DLLs that are not part of Windows: ${foreign}")
endif()
