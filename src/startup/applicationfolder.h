#pragma once
// The launcher's own folder. Qt decodes a file name that is not valid in the system's encoding
// lossily, so no path of the game folder may pass through a QString whole: the launcher works
// from inside its folder, and every path it builds is relative to it.
#include <QByteArray>
#include <QString>

namespace ApplicationFolder {

#ifdef Q_OS_WIN
// Makes the launcher's folder, where the system says the running program is, the working
// folder and returns the path that reaches it from there ("."). Throws PlatformError when the
// folder cannot be found or entered; nothing is changed then.
QString enter();
#else
// Makes the launcher's folder, found from its own executable, the working folder and returns
// the path that reaches it from there ("."). `executable` names the link to the running
// executable. Throws PlatformError when the folder cannot be found or entered; nothing is
// changed then.
QString enter(const char *executable = "/proc/self/exe");

// Makes `folder`, the game folder the player named, the working folder and returns the path
// that reaches it from there ("."): the launcher then works in it as in its own. Throws
// PlatformError when it cannot be entered; nothing is changed then.
QString enterNamed(const QByteArray &folder);
#endif

// What tells the entered folder from every other, however it is reached; empty where the
// system cannot say.
QByteArray identity();

#ifdef Q_OS_LINUX
// The folder's path in bytes, without entering it; needs no application object. Throws
// PlatformError like enter().
QByteArray locate(const char *executable = "/proc/self/exe");
#endif

} // namespace ApplicationFolder
