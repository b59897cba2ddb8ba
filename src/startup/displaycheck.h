#pragma once
// Whether there is a display to put the launcher's windows on. Without one the toolkit aborts
// with a page of advice about its plugins; the launcher says so in one line and ends instead.
#include <QByteArray>

namespace DisplayCheck {

// Empty when a display is named (or the toolkit is told to draw elsewhere); otherwise the one
// line that says why the launcher cannot show its windows.
QByteArray missing(int argc, char **argv);

// What QT_QPA_PLATFORM the launcher itself runs with, or null to leave it as it is. A desktop may
// name a platform the launcher's toolkit does not have (sway and other Wayland desktops export
// "wayland", which the release has no plugin for); where an X display is there too, the launcher
// falls back to X: the player's platforms first, then "xcb", the first that starts wins.
QByteArray launcherPlatform(int argc, char **argv);

// While it lives, a toolkit that cannot start ends the launcher with status 1 and one line on
// standard error: a display that is named but cannot be opened, or a platform plugin that
// will not load, with the library it misses. What the toolkit says meanwhile is held back and passed on
// when the guard goes, so a start that succeeds loses nothing.
class OpeningGuard
{
public:
    OpeningGuard();
    ~OpeningGuard();
    OpeningGuard(const OpeningGuard &) = delete;
    OpeningGuard &operator=(const OpeningGuard &) = delete;
};

} // namespace DisplayCheck
