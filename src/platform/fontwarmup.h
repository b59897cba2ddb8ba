#pragma once
// The font set-up (fontconfig reading its configuration, 5 to 9 ms) begun in a thread of its
// own, so that it runs beside other work instead of after it. A message box needs the fonts
// before it can show, since it sizes itself by its text: for it the set-up starts before the
// toolkit's own start. A fixed-size window maps first and sets the fonts up after: for it the
// set-up starts once the toolkit runs, while the window is made and mapped. Measured, a thread
// beside the toolkit's start slows that start by about 2 ms; once it runs, nothing shows it.
#include <QString>

namespace FontWarmUp {

// Starts the set-up unless `file` (a path under the launcher's folder, "/name") can be read;
// needs no application object.
void startUnlessReadable(const QString &file);
// Starts the set-up unless it has started. Both do nothing where Qt does not use fontconfig.
void start();

} // namespace FontWarmUp
