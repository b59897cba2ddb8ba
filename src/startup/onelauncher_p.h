#pragma once
// What both systems' halves of OneLauncherPerFolder share.
#include <functional>

namespace OneLauncherDetail {

// The byte of the Windows build's file that a launcher of either build locks: past the end of
// the file, where no read of it ever comes.
constexpr unsigned acrossBuildsByte = 0x7fff0000;

// Calls `attempt` until it returns true, every 20 ms for a second at most: a second start
// waits that long on a holder that cannot answer yet, and never longer. True when it did.
bool tryForASecond(const std::function<bool()> &attempt);

} // namespace OneLauncherDetail
