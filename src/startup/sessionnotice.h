#pragma once
// A notice on the desktop (org.freedesktop.Notifications) for a start that ends before any
// window, where the player may have no terminal to read its line. Spoken to the session bus by
// hand, with no library, thread or event loop: it is sent from the toolkit's last word, while
// the toolkit lies half set up, and only that road pays for it.
#include <chrono>
#include <string>
#include <vector>

namespace SessionNotice {

struct BusSocket
{
    std::string name;
    bool abstract = false; // in the abstract namespace rather than the file system
};

// Where the session bus listens, in the order to try: the unix sockets DBUS_SESSION_BUS_ADDRESS
// names (`address`, its escapes undone), else `runtimeFolder`/bus, as the bus's own library
// looks.
std::vector<BusSocket> sessionBus(const char *address, const char *runtimeFolder);

// Shows `summary` and `body` on the desktop, as critical, waiting up to `wait` for the
// notification service to take them. False where no bus or no service answered.
bool show(const std::string &summary, const std::string &body, std::chrono::milliseconds wait);

} // namespace SessionNotice
