#pragma once
// The Wine installed on this system: which program runs as Wine, whether it runs 32-bit
// programs, and the wine.inf it sets prefixes up from.
#include <QByteArray>

namespace Wine {

// The program that `name` starts: `name` itself when it has a slash, else the first of that
// name in the folders of `path` (a PATH value). Empty when there is none to run.
QByteArray locate(const QByteArray &name, const QByteArray &path);

// Whether the Wine at `wine` (a located program) runs 32-bit programs. `wine start` of a 32-bit
// program returns 0 even where Wine cannot run it and nothing runs, so this is asked before the
// start. A 32-bit loader runs them itself. A 64-bit loader hands them to the 32-bit `wine` beside
// it, or runs them itself where it carries Wine's 32-bit Windows side (WoW64: i386-windows/ beside
// its x86_64-unix/, in whichever lib folder the distribution uses). A script in front of an
// installed Wine is judged by the loader it fronts. Of a script of the player's own nothing can
// be told: it is trusted.
bool runs32BitPrograms(const QByteArray &wine);

// The wine.inf of the Wine at `wine`, whose time Wine keeps in a prefix it has set up: in the
// share/wine/ of its install (bin/, lib/wine/ or lib/x86_64-linux-gnu/wine/ lead there), or in
// loader/ of a build tree. Empty where there is none.
QByteArray wineInfOf(const QByteArray &wine);

} // namespace Wine
