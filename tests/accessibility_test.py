"""What a screen reader sees of the launch prompt: on the AT-SPI bus (at-spi2-core, turned on
as a screen reader turns it on), read through pyatspi, the prompt shows its caption and its
"Yes" and "No" buttons by name. A launcher without Qt's AT-SPI bridge never appears there.
Run through accessibility_test.sh, which gives it a session bus and a display of its own."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from gi.repository import Gio, GLib
import pyatspi

CAPTION = "Start Zelk MP with minimizer? (Win 2000/NT/XP vers.)"


def turn_on_accessibility():
    """As screen readers do: org.a11y.Status.IsEnabled on the session bus, which also starts
    the accessibility bus itself."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 10000, None)


def find_prompt(pid, wait_s):
    """The launcher's frame with the prompt's caption, as a reader finds it from the desktop."""
    deadline = time.monotonic() + wait_s
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is None or app.get_process_id() != pid:
                    continue
                for frame in app:
                    if frame is not None and frame.name == CAPTION:
                        return frame
            except GLib.GError:
                continue  # an application that went away while being read
        time.sleep(0.2)
    return None


def buttons(node, found):
    for child in node:
        if child is None:
            continue
        if child.getRole() == pyatspi.ROLE_PUSH_BUTTON:
            found.append(child.name)
        buttons(child, found)
    return found


def run(launcher, env, wait_s):
    game = tempfile.mkdtemp(prefix="orvalet-a11y-")
    try:
        shutil.copy2(launcher, os.path.join(game, "orvalet"))
        with open(os.path.join(game, "winver.zlk"), "wb") as settings:
            settings.write(b"Win 2000/NT/XP\r\n")
        process = subprocess.Popen([os.path.join(game, "orvalet")], env=env)
        try:
            prompt = find_prompt(process.pid, wait_s)
            return (prompt is not None, sorted(buttons(prompt, [])) if prompt else [])
        finally:
            process.kill()
            process.wait()
    finally:
        shutil.rmtree(game)


def main():
    launcher = sys.argv[1]
    failures = []
    turn_on_accessibility()
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    seen, names = run(launcher, env, 30)
    if not seen:
        failures.append("the prompt is not on the AT-SPI bus: no caption %r (is Qt's AT-SPI bridge missing?)" % CAPTION)
    elif names != ["No", "Yes"]:
        failures.append("the prompt's buttons read %r, not 'Yes' and 'No'" % names)
    # The same reading of a launcher whose bridge cannot reach the bus finds nothing: what is
    # found above is the launcher's own bridge speaking, not something else on the bus.
    cut_off = dict(env, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus")
    if run(launcher, cut_off, 5)[0]:
        failures.append("a launcher cut off from the bus was found: the reading proves nothing")
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("PASS: caption %r, buttons %r" % (CAPTION, names))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
