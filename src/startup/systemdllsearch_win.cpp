// orvalet.exe's entry point, the first of its code to run: before the C runtime's start-up and
// every static initialiser. From here on every DLL the process loads by name, its own
// delay-loaded imports included, comes from System32 alone, never from the game folder, whose
// mods are built for the game. The programs the launcher starts do not inherit it: they search
// the folder as when the player starts them by hand.
#include <windows.h>

extern "C" int WinMainCRTStartup();

extern "C" int orvaletSystemDllsOnly()
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return WinMainCRTStartup();
}
