#pragma once
// The X keyboard focus for a window of the Windows build under Wine where no window manager
// runs. Wine then gives the X focus to a window it manages only when a window manager asks it
// to, so the keyboard follows the pointer (PointerRoot) and a new window never gets it.
#include <windows.h>

namespace XFocus {

// Gives `window`'s X window the X server's keyboard focus where the process runs under Wine
// on Linux, no window manager runs and no program's window has the focus. Anything else, or
// any failure, does nothing; each step waits a short while at most.
void giveWhereNoWindowManager(HWND window);

} // namespace XFocus
