"""What a screen reader sees of the launch prompt: on the AT-SPI bus (at-spi2-core, turned on
as a screen reader turns it on), read through pyatspi, the prompt shows its caption and its
"Yes" and "No" buttons by name, and once "Yes" is pressed the lines it prints. A launcher
without Qt's AT-SPI bridge never appears there.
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
# The lines painted after "Yes", in turn, as the window's description carries them.
PRINTED = ["Loading Zelk Minimizer for win 2000/NT/XP", "Loading Zelk MP\nHappy fragging!"]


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


def press(node, name):
    for child in node:
        if child is None:
            continue
        if child.getRole() == pyatspi.ROLE_PUSH_BUTTON and child.name == name:
            action = child.queryAction()
            for i in range(action.nActions):
                if action.getName(i) == "Press":
                    return action.doAction(i)
        if press(child, name):
            return True
    return False


def printed_lines(prompt, wait_s):
    """The descriptions the prompt's window takes after "Yes", each as soon as it is seen."""
    seen = []
    deadline = time.monotonic() + wait_s
    while time.monotonic() < deadline and len(seen) < len(PRINTED):
        try:
            description = prompt.description
        except GLib.GError:
            break  # the launcher has ended
        if description and (not seen or seen[-1] != description):
            seen.append(description)
        time.sleep(0.05)
    return seen


def run(launcher, env, wait_s, press_yes=False):
    """(found, button names, descriptions after "Yes" when pressed)"""
    game = tempfile.mkdtemp(prefix="orvalet-a11y-")
    try:
        shutil.copy2(launcher, os.path.join(game, "zelk-orvalet"))
        with open(os.path.join(game, "winver.zlk"), "wb") as settings:
            settings.write(b"Win 2000/NT/XP\r\n")
        # A minimizer and a game that end at once: the launcher runs its whole sequence.
        os.mkdir(os.path.join(game, "Orvalet"))
        for name in ("Orvalet/DATA_2.zlk", "VEVEDA.exe"):
            path = os.path.join(game, name)
            with open(path, "w") as program:
                program.write("#!/bin/sh\nexit 0\n")
            os.chmod(path, 0o755)
        process = subprocess.Popen([os.path.join(game, "zelk-orvalet")], env=env)
        try:
            prompt = find_prompt(process.pid, wait_s)
            if prompt is None:
                return (False, [], [])
            names = sorted(buttons(prompt, []))
            lines = []
            if press_yes:
                if prompt.description:
                    lines.append("before Yes: %r" % prompt.description)
                elif press(prompt, "Yes"):
                    lines = printed_lines(prompt, 15)
            return (True, names, lines)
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
    seen, names, lines = run(launcher, env, 30, press_yes=True)
    if not seen:
        failures.append("the prompt is not on the AT-SPI bus: no caption %r (is Qt's AT-SPI bridge missing?)" % CAPTION)
    elif names != ["No", "Yes"]:
        failures.append("the prompt's buttons read %r, not 'Yes' and 'No'" % names)
    elif lines != PRINTED:
        failures.append("after 'Yes' the window's description read %r, not the printed lines %r" % (lines, PRINTED))
    # The same reading of a launcher whose bridge cannot reach the bus finds nothing: what is
    # found above is the launcher's own bridge speaking, not something else on the bus.
    cut_off = dict(env, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus")
    if run(launcher, cut_off, 5)[0]:
        failures.append("a launcher cut off from the bus was found: the reading proves nothing")
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("PASS: caption %r, buttons %r, after 'Yes' %r" % (CAPTION, names, lines))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
