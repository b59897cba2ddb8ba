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

// `name` (one name, or names joined by '/') in `folder` as Windows would find it, whose file
// systems ignore letter case: each name as written where the folder holds it so, else the
// entry that is the same but for the case of its ASCII letters (of several such, the first in
// byte order). Where folders on the way differ only in case (Orvalet/ beside ORVALET/, which
// Windows would see as one), each is looked in, in that order, and the first that holds the
// rest is taken. Where none holds it, `name` as written, the path it was looked for by. Gives
// the names alone, without `folder`.
QByteArray matchCase(const QByteArray &folder, const QByteArray &name);

} // namespace NativePath
