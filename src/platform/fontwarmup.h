#pragma once
// The font set-up (fontconfig reading its configuration, about 9 ms) begun in a thread of its
// own, so that it runs beside the toolkit's start instead of after it. A message box needs the
// fonts before it can show, since it sizes itself by its text; a fixed-size window shows first
// and sets them up after. Measured, the thread slows the toolkit's start a little, so it is
// for the road that opens with a box only.
#include <QString>

namespace FontWarmUp {

// Starts the set-up unless `file` (a path under the launcher's folder, "/name") can be read;
// needs no application object. Does nothing where the toolkit does not use fontconfig.
void startUnlessReadable(const QString &file);

} // namespace FontWarmUp
