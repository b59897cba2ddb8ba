#pragma once
// Where the stored choice lives: the game folder's own file, or where the system keeps it for
// a folder that refuses the player.
#include <QString>

namespace SettingPlace {

// The file that reads of `path` reach. Once the folder has refused a write for lack of
// permission, the player's own copy: on Windows where the system's file virtualization put the
// old 32-bit program's writes, %LOCALAPPDATA%\VirtualStore\<the path without its drive>, for a
// path on the system's drive, the only one virtualized; elsewhere
// $XDG_CONFIG_HOME/zelk-orvalet/<the folder's path, links resolved, named from its bytes>/winver.zlk.
// A copy found there, whoever wrote it, is the one read. Otherwise `path` itself, and on a system
// whose names keep letter case the entry that differs from it only in case where `path` is not
// there.
QString storedAt(const QString &path);

// On Linux, where the player's copy is there and the game folder takes the save again, puts the
// copy's choice into the folder's own file where the copy is newer than that file (else that
// file stands), then removes the copy. Never throws; where it cannot, the copy stays.
void carryBack(const QString &path);

// Replaces the stored line with `text`, at `path` or wherever the system keeps it; throws
// PlatformError as TextFile::writeLine() does.
void writeLine(const QString &path, const QString &text);

} // namespace SettingPlace
