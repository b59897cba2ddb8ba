# Installs the desktop entry and icon that start the launcher in its game folder.
# The game folder comes from the environment (ORVALET_GAME_DIR) or the cache variable of that name.
if(DEFINED ENV{ORVALET_GAME_DIR})
  set(ORVALET_GAME_DIR "$ENV{ORVALET_GAME_DIR}")
endif()
if(ORVALET_GAME_DIR STREQUAL "")
  message(FATAL_ERROR "Say which game folder the desktop entry starts: ORVALET_GAME_DIR=/path/to/game")
endif()

# Exec: one quoted argument, with the characters the desktop entry format reserves inside
# quotes escaped, then the format's own escaping of backslashes.
set(program "${ORVALET_GAME_DIR}/zelk-orvalet")
string(REPLACE "\\" "\\\\" program "${program}")
foreach(reserved "\"" "`" "$")
  string(REPLACE "${reserved}" "\\${reserved}" program "${program}")
endforeach()
string(REPLACE "\\" "\\\\" program "${program}")
string(REPLACE "%" "%%" program "${program}")
set(DESKTOP_EXEC "\"${program}\"")
string(REPLACE "\\" "\\\\" DESKTOP_PATH "${ORVALET_GAME_DIR}")

configure_file("${ORVALET_RESOURCES}/zelk-orvalet.desktop.in" "${ORVALET_BUILD_DIR}/zelk-orvalet.desktop" @ONLY)
file(INSTALL "${ORVALET_BUILD_DIR}/zelk-orvalet.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
file(INSTALL "${ORVALET_RESOURCES}/orvalet.png" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/32x32/apps"
     RENAME zelk-orvalet.png)
