#pragma once
// POSIX paths held as bytes: a game folder's name may be one that Qt cannot decode, so these
// never pass through a QString.
#include <QByteArray>

namespace NativePath {

// The folder part of `path`: "/" for a file at the root, "." for a bare name.
QByteArray folderOf(const QByteArray &path);

// The absolute path of `path` from its bytes: its folder resolved, its own name kept, so a
// link keeps the name it was started by. Empty when the folder cannot be resolved.
QByteArray absolute(const QByteArray &path);

} // namespace NativePath
