#pragma once
// Starting a program on Windows, straight through CreateProcessW: the one call that passes the
// minimized window state and nothing else (no inherited handles, no arguments; a console
// program gets a console of its own, as from the desktop). A program that must run as an
// administrator (its manifest, or the player's compatibility setting) goes through the shell,
// which asks for the player's consent.
// Windows only; plain C++ in the interface so it stays apart from the toolkit.
#include <functional>
#include <string>

namespace CreateProcessStart {

struct Result
{
    unsigned long error = 0; // GetLastError(), 0 when the program was started
    std::wstring message;    // the system's text for `error`
};

// The two roads of a start, each giving 0 or the system's error: CreateProcessW, then the
// shell's where that answers ERROR_ELEVATION_REQUIRED. Tests may stand in for either; an
// empty one is the system's own.
struct Roads
{
    using Start = std::function<unsigned long(const std::wstring &path, const std::wstring &folder)>;
    Start create;
    Start shell;
};

// Starts the program at the absolute `path` (backslashes) minimized, in the folder `folder`,
// and does not wait for it, but for the player's answer where the system asks for consent.
Result startMinimized(const std::wstring &path, const std::wstring &folder, const Roads &roads = {});

// Whether this Windows runs programs for the processor `machine` (a PE header's
// IMAGE_FILE_MACHINE_ value): its own, and those it runs through WoW64 or emulation.
bool runsMachine(unsigned short machine);

// Whether `error`, from the start of a 32-bit program on a 64-bit system, is how Wine without its
// 32-bit part refuses it (ERROR_INTERNAL_ERROR, or ERROR_EXE_MACHINE_TYPE_MISMATCH); never on a
// 32-bit system, which runs them itself.
bool missesThe32BitPart(unsigned long error);

// Whether this Windows is Wine, which says so by an export of its ntdll.
bool runsInWine();

} // namespace CreateProcessStart
