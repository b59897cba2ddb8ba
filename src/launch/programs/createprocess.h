#pragma once
// Starting a program on Windows, straight through CreateProcessW: the one call that passes the
// minimized window state and nothing else (no inherited handles, no arguments; a console
// program gets a console of its own, as from the desktop).
// Windows only; plain C++ in the interface so it stays apart from the toolkit.
#include <string>

namespace CreateProcessStart {

struct Result
{
    unsigned long error = 0; // GetLastError(), 0 when the program was started
    std::wstring message;    // the system's text for `error`
};

// Starts the program at the absolute `path` (backslashes) minimized, in the folder `folder`,
// and does not wait for it.
Result startMinimized(const std::wstring &path, const std::wstring &folder);

// Whether this Windows runs programs for the processor `machine` (a PE header's
// IMAGE_FILE_MACHINE_ value): its own, and those it runs through WoW64 or emulation.
bool runsMachine(unsigned short machine);

} // namespace CreateProcessStart
