#pragma once
// What both systems' halves of TextFile share, and what the setting's place needs of them.
#include <QByteArray>
#include <QString>

namespace TextFile::Detail {

// The whole file; throws PlatformError when it cannot be read.
QByteArray contentOf(const QString &path);
// `text` and CR LF in the system's code page.
QByteArray lineBytes(const QString &text);

// The line for the player where a save failed for lack of room on the drive.
QString driveFull();

// Throw PlatformError for `path`, saying `why`; `reason`, a line for the player, as
// PlatformError takes it.
[[noreturn]] void cannotRead(const QString &path, const QString &why);
[[noreturn]] void cannotWrite(const QString &path, const QString &why, const QString &reason = QString());

} // namespace TextFile::Detail
