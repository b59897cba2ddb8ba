# orvalet_delay_load(TARGET DLL...): TARGET imports each DLL named the first time it calls it,
# not at start. A program's own imports are searched for in its folder before the system's,
# and the launcher's folder is the game's, whose mods carry names such as winmm.dll: loaded
# late, under the system-only search set first thing (startup/systemdllsearch_win.cpp), they
# come from System32 alone. The KnownDLLs never come from the folder and stay as they are.
#
# Each DLL gets a delay-import library made from its import library's exports, in a folder
# searched before MinGW's own, so that the same names in Qt's link lines take it too.
function(orvalet_delay_load target)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/delayload")
  file(MAKE_DIRECTORY "${dir}")
  foreach(dll IN LISTS ARGN)
    unset(import_library)
    find_library(import_library NAMES "lib${dll}.a" NO_CACHE REQUIRED)
    execute_process(COMMAND "${CMAKE_NM}" -g --defined-only "${import_library}"
                    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    # Every export is a function: an import library's thunk ("T name") beside "__imp_name".
    string(REGEX MATCHALL "[0-9a-f]+ T [^\n]+" thunks "${symbols}")
    list(TRANSFORM thunks REPLACE "^[0-9a-f]+ T " "")
    list(REMOVE_DUPLICATES thunks)
    list(SORT thunks)
    if(NOT thunks)
      message(FATAL_ERROR "${import_library} exports no functions")
    endif()
    list(JOIN thunks "\n" exports)
    file(CONFIGURE OUTPUT "${dir}/${dll}.def" CONTENT "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n")
    # Made again only when the exports change, so that a new configure relinks nothing.
    if("${dir}/${dll}.def" IS_NEWER_THAN "${dir}/lib${dll}.a")
      execute_process(COMMAND "${CMAKE_DLLTOOL}" --deterministic-libraries --temp-prefix "${dll}"
                              --input-def "${dll}.def" --dllname "${dll}.dll" --output-delaylib "lib${dll}.a"
                      WORKING_DIRECTORY "${dir}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
  target_link_directories(${target} BEFORE PRIVATE "${dir}")
endfunction()
