#pragma once
// Whether Wine can pass a Unix path on to the program it starts.
#include <QByteArray>

namespace Wine {

// The first character of `path` that a Windows path cannot hold, or 0. Wine shows a Unix name with
// one under a made-up short name, by which `wine start /unix` cannot find the program again; a
// control character (1 to 31) it refuses as an invalid name, in a box of its own.
char notInWindowsPaths(const QByteArray &path);

} // namespace Wine
