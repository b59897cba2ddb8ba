#pragma once
// The one rule that tells a save's new file by its name, and the sweep of those that saves
// killed part-way left. The name is hidden, the file's own name, the program's mark and 16 hex
// digits, which no person names a file of theirs.
#include <QByteArray>

namespace SaveLeftovers {

// A fresh name by the rule for a new file beside `target`, as relative as the target's own.
QByteArray nameBeside(const QByteArray &target);

// Removes what saves killed part-way left beside `target`: only files by the rule, this
// user's (on a drive that keeps no owners, the one it shows as the owner of `own`), with one
// name and no lock on them. A save under way holds its lock, and one that has
// just ended has renamed its file away; `own`, the sweeping save's file, is never one of them
// (where locks are kept per process, as on NFS, its own lock would not stop it).
void removeBeside(const QByteArray &target, const QByteArray &own);

} // namespace SaveLeftovers
