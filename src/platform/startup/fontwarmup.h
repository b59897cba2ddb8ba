#pragma once
// The font set-up (fontconfig reading its configuration, 5 to 9 ms) begun in a thread of its
// own, beside the toolkit's start instead of after it. A message box needs the fonts before it
// can show, since it sizes itself by its text, so on the road that opens with a box the thread
// wins the box about that much. A fixed-size window maps first and sets the fonts up after;
// measured, the thread slows its map by about 2 ms, started before the toolkit or after it,
// so the prompt's road goes without.
#include <QString>

namespace FontWarmUp {

// Starts the set-up unless `file` (a path under the launcher's folder, "/name") can be read;
// needs no application object.
void startUnlessReadable(const QString &file);
// Returns once a set-up that was started is done, so that the toolkit finds it ready instead
// of doing it a second time beside it. Both do nothing where Qt does not use fontconfig.
void wait();

} // namespace FontWarmUp
