# Fails unless EXE imports only DLLs that every Windows (and Wine) has, and of those only
# KnownDLLs: the loader takes any other DLL named in the import table from the program's folder
# first, which for the launcher is the game's, where mods carry such names.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
set(system advapi32 comdlg32 d3d9 d3d11 dwmapi dwrite dxgi gdi32 imm32 kernel32 msvcrt netapi32
    ole32 oleaut32 setupapi shell32 shlwapi user32 userenv uxtheme version winmm ws2_32 wtsapi32
    authz mpr opengl32 d2d1 shcore)
# Windows' KnownDLLs, which always come from System32.
set(known advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32
    msctf msvcrt normaliz nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi
    user32 wldap32 ws2_32)
set(foreign "")
set(searched "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "DLL Name: ([^ ]+)\\.[dD][lL][lL].*" "\\1" dll "${line}")
  string(TOLOWER "${dll}" dll)
  # api-ms-win-*: Windows' own API sets.
  if(NOT dll IN_LIST system AND NOT dll MATCHES "^api-ms-win-")
    list(APPEND foreign "${dll}.dll")
  elseif(NOT dll IN_LIST known AND NOT dll MATCHES "^api-ms-win-")
    list(APPEND searched "${dll}.dll")
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${EXE} needs DLLs that are not part of Windows: ${foreign}")
endif()
if(searched)
  message(FATAL_ERROR "${EXE} imports DLLs that are not KnownDLLs, which would be searched for in "
                      "the game folder first: ${searched} (orvalet_delay_load in src/CMakeLists.txt)")
endif()
