#pragma once
// The steps both systems' TextFile::writeLine() share, and what the setting's place needs of them.
#include <QByteArray>
#include <QString>

namespace TextFile::Detail {

// The whole file; throws PlatformError when it cannot be read.
QByteArray contentOf(const QString &path);
// `text` and CR LF in the system's code page.
QByteArray lineBytes(const QString &text);
// For a folder that refuses new files but holds a writable file: the file is written in place.
void overwriteInPlace(const QString &path, const QByteArray &bytes);
#ifdef Q_OS_WIN
// Whether the folder refuses a new file for lack of permission, as the system itself says.
bool refusesNewFiles(const QString &folder);
#endif

} // namespace TextFile::Detail
