#pragma once
// The stored Windows-family choice: the two version texts and the one-line file that holds one.
#include <QString>

namespace VersionSetting {

inline const QString win9x = QStringLiteral("Win 95/98/Me");
inline const QString winNt = QStringLiteral("Win 2000/NT/XP");

QString path(const QString &applicationDirectory);

// The file's lines run together without their breaks, from where SettingPlace keeps them (its
// copy carried back first where it can be); throws PlatformError when unreadable.
QString read(const QString &applicationDirectory);
// Replaces the file's content with `version` and CR LF; throws PlatformError on failure.
void write(const QString &applicationDirectory, const QString &version);

} // namespace VersionSetting
