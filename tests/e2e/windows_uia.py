#!/usr/bin/env python3
"""Reads the real Windows program as a Windows screen reader does, through
UI Automation from a process of its own, at every step of a technician's
workflow driven by the keyboard alone, and compares each reading with a
table of the parts a screen reader must find.

    windows_uia.py ZIP STANDIN_EXE UIA_TREE_EXE

ZIP, STANDIN_EXE and the set-up (a fresh Wine prefix, the package unzipped
on drive D:, simulated devices on 127.0.71.x, the virtual display) are as in
windows_walk.py, whose pieces this reuses. UIA_TREE_EXE is the client
(tests/e2e/uia_tree.cpp). For every part below the window it compares the
control type, the name, IsKeyboardFocusable, HasKeyboardFocus and
IsPassword; the keyboard focus must be on exactly one part, the one the Tab
order reaches, and the typed password must appear in no name.

Wine before 10 cannot carry UI Automation between processes: the client
reads the window itself, but its first step into the program's own provider
never returns. There the test says so and is skipped (exit status 0).
Exit status 0 when every step matched or the test was skipped.
"""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_walk  # noqa: E402
from windows_walk import WalkFailed  # noqa: E402

PASSWORD = "s3cret"
LOCKED = "127.0.71.1"
FAILING = "127.0.71.2"
# A flash long enough to be read while it runs; one that fails.
DEVICES = {
    "locked": (LOCKED, {"family": "POE", "revision": "B", "password": PASSWORD,
                        "flash": {"progress": list(range(0, 101, 10)), "delay_ms": 400}}),
    "failing": (FAILING, {"family": "POE", "revision": "B", "flash": {
        "progress": [0, 20, 40], "delay_ms": 400, "lines": ["ERROR: verify failed at block 31\r\n"], "exit": 0}}),
}
MAC = "00:1A:2B:3C:4D:5E"
FIRMWARE = "poe-clock-type-b.bin"
# A point of the window on the logo.
LOGO = (160, 35)
FIRST_MIN_WINE = 10
WINE8_REASON = ("a UI Automation client in another process reads the window itself, but its first step into "
                "Qt's provider (UiaNavigate from the window to a child) never returns")

# Bounds for a loaded machine; a healthy run needs a fraction.
READ_SECONDS = 60


def node(control_type, name, focusable, focused=False, password=False):
    return (control_type, name, "1" if focusable else "0", "1" if focused else "0", "1" if password else "0")


def logo():
    return node("Image", "Burnlight", False)


def files(focused=False):
    return node("Button", "Choose firmware file", True, focused)


# The parts below the window at each step, in the order UI Automation gives
# them, with the step's marker: the node whose appearance says the step is
# reached (the client waits for it). The focused part is the one the Tab
# order has reached: IP bar, password bar (while shown), MAC bar, file
# picture, action button.
IDENTIFIED = "%s (POE Clock Type B)" % LOCKED
IDENTIFIED_FAILING = "%s (POE Clock Type B)" % FAILING
STEPS = [
    ("start", "Button:IP Address", [
        logo(),
        node("Button", "IP Address", True, True),
        node("Button", "MAC Address", True),
        files(),
        node("Button", "Insert valid IP", True),
    ]),
    ("IP bar open", "Edit:IP Address", [
        logo(),
        node("Edit", "IP Address", True, True),
        node("Button", "MAC Address", True),
        files(),
        node("Button", "Insert valid IP", True),
    ]),
    ("password asked", "Edit:Enter Password", [
        logo(),
        node("Button", "Insert Password", True),
        node("Edit", "Enter Password", True, True, True),
        node("Button", MAC, True),
        files(),
        node("Button", "Insert valid IP", True),
    ]),
    ("password typed", "Edit:Enter Password", [
        logo(),
        node("Button", "Insert Password", True),
        node("Edit", "Enter Password", True, True, True),
        node("Button", MAC, True),
        files(),
        node("Button", "Insert valid IP", True),
    ]),
    ("device identified", "Button:" + IDENTIFIED, [
        logo(),
        node("Button", IDENTIFIED, True),
        node("Button", MAC, True, True),
        files(),
        node("Button", "Drag and drop valid file", True),
    ]),
    ("file chosen", "Button:Click here to flash file", [
        logo(),
        node("Button", IDENTIFIED, True),
        node("Button", MAC, True),
        files(True),
        node("Button", "Click here to flash file", True),
    ]),
    ("flashing", "ProgressBar:Flashing firmware", [
        logo(),
        node("Button", IDENTIFIED, True),
        node("Button", MAC, True),
        files(),
        node("ProgressBar", "Flashing firmware", True, True),
    ]),
    ("complete", "Button:Complete", [
        logo(),
        node("Button", "IP Address", True),
        node("Button", "MAC Address", True),
        files(),
        node("Button", "Complete", True, True),
    ]),
    ("flashing error", "Button:Error during flash, try again.", [
        logo(),
        node("Button", IDENTIFIED_FAILING, True),
        node("Button", MAC, True),
        files(),
        node("Button", "Error during flash, try again.", True, True),
    ]),
]


def wine_major():
    out = subprocess.run(["wine", "--version"], capture_output=True, text=True, timeout=60).stdout
    found = re.match(r"wine-(\d+)", out.strip())
    return (int(found.group(1)) if found else 0), out.strip()


class Reading:
    """One run of the client: started before the step's action, so that a
    step that shows for a moment only is read while it shows."""

    def __init__(self, walk, client, marker):
        self.marker = marker
        self.process = subprocess.Popen(
            ["wine", client, walk.version["BURNLIGHT_TITLE"], str(READ_SECONDS), marker],
            cwd=walk.folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, encoding="utf-8")

    def result(self):
        try:
            out, err = self.process.communicate(timeout=READ_SECONDS + 30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
            raise WalkFailed(f"the client did not end waiting for {self.marker}: {out}{err}")
        if self.process.returncode != 0:
            raise WalkFailed(f"the client ended with status {self.process.returncode} waiting for "
                             f"{self.marker}:\n{out}{err}")
        self.timings = [int(t) for t in re.findall(r"took (\d+) ms", err)]
        rows = []
        for line in out.splitlines():
            fields = line.split("\t")
            if len(fields) != 6:
                raise WalkFailed(f"the client printed {line!r}")
            rows.append((int(fields[0]),) + tuple(fields[1:]))
        return out, rows


class UiaWalk(windows_walk.Walk):
    def __init__(self, zip_path, standin, client):
        super().__init__(zip_path, standin, standin, os.path.join(os.path.dirname(zip_path), "uia-screenshots"),
                         DEVICES)
        os.makedirs(self.shots, exist_ok=True)
        self.client = client
        self.readings = []

    def focus_window(self):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], capture_output=True, timeout=30)

    def press(self, *keys):
        self.focus_window()
        self.keys(*keys)

    def choose_file_by_keyboard(self, *keys):
        """Opens the file dialog with the keys, answers it, and gives the
        window the keyboard back, as Windows gives it back to the owner of
        a dialog that closes: with no window manager, Wine activates the
        window again only when it is clicked. The logo takes no keyboard, so
        the click leaves the keyboard where it was."""
        self.press(*keys)
        self.answer_file_dialog(FIRMWARE)
        self.click(LOGO)

    def read_step(self, name, action, concurrent=None, after=False):
        """Reads the tree while (or once) the action has led to the step's
        marker; with concurrent, the named later step is read in the same
        go, by a client started with this one. With after, the client starts
        once the action is done: for a step whose marker shows before it."""
        if after:
            action()
            time.sleep(1)
            self.check_settled(self.start_reading(name))
            return
        readings = [self.start_reading(name)]
        if concurrent:
            readings.append(self.start_reading(concurrent))
        # The clients are running before the program moves on.
        time.sleep(3)
        action()
        if concurrent:
            # Each shows for a moment only: read once, while it shows.
            for reading in readings:
                self.check(reading)
        else:
            self.check_settled(readings[0])

    def check_settled(self, reading):
        """A step the program stays at: the lookup of the MAC may still be
        under way when the marker shows, so it is read again until the table
        holds, within a bound."""
        end = time.time() + READ_SECONDS
        while True:
            try:
                self.check(reading)
                return
            except WalkFailed:
                if time.time() > end:
                    raise
            time.sleep(1)
            reading = self.start_reading(reading.step)

    def start_reading(self, name):
        marker, expected = next((m, e) for n, m, e in STEPS if n == name)
        reading = Reading(self, self.client, marker)
        reading.step = name
        reading.expected = expected
        return reading

    def check(self, reading):
        out, rows = reading.result()
        print(f"--- {reading.step}: the client read ({len(reading.timings)} readings, the last "
              f"{reading.timings[-1] if reading.timings else '?'} ms)")
        print(out, end="")
        self.readings.append((reading.step, out))
        if not rows or rows[0][:3] != (0, "Window", self.version["BURNLIGHT_TITLE"]):
            raise WalkFailed(f"{reading.step}: the first node is not the window: {rows[:1]}")
        parts = [row[1:] for row in rows[1:]]
        if parts != reading.expected:
            raise WalkFailed(f"{reading.step}: the parts differ from the table\n  read:     {parts}\n"
                             f"  expected: {reading.expected}")
        focused = [p for p in parts if p[3] == "1"]
        if len(focused) != 1:
            raise WalkFailed(f"{reading.step}: the keyboard focus is on {len(focused)} parts: {focused}")
        # Not in any name, nor anywhere else the client was told.
        if PASSWORD in out:
            raise WalkFailed(f"{reading.step}: the typed password in what UI Automation tells")

    def workflow(self):
        self.read_step("start", lambda: None)
        self.read_step("IP bar open", lambda: self.press("space"))
        self.read_step("password asked", lambda: (self.type(LOCKED), self.press("Return")))
        self.read_step("password typed", lambda: self.type(PASSWORD), after=True)
        self.read_step("device identified", lambda: self.press("Return"))
        self.read_step("file chosen", lambda: self.choose_file_by_keyboard("Tab", "Return"))
        self.read_step("flashing", lambda: self.press("Tab", "Return"), concurrent="complete")
        # Back to the IP bar by the keyboard: the action button, the file
        # picture and the MAC bar lie before it.
        self.press("shift+Tab", "shift+Tab", "shift+Tab", "space")
        self.type(FAILING)
        self.press("Return")
        self.expect(lambda c: c["ip"] == windows_walk.GREEN, "the failing device identified (green)", 30)
        self.read_step("flashing error", lambda: (self.choose_file_by_keyboard("Tab", "Tab", "Return"), self.press("Tab", "Return")))


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    walk = UiaWalk(os.path.abspath(argv[1]), os.path.abspath(argv[2]), os.path.abspath(argv[3]))
    try:
        walk.start_display()
        walk.make_prefix()
        major, version = wine_major()
        if major < FIRST_MIN_WINE:
            print(f"windows_uia: SKIPPED under {version}: {WINE8_REASON}")
            return 0
        # Beside the package, not in it: a screen reader is no part of it.
        shutil.copy(walk.client, os.path.join(os.path.dirname(walk.folder), "uia_tree.exe"))
        walk.client = "D:\\uia_tree.exe"
        walk.start_devices()
        walk.start_program()
        walk.workflow()
        print(f"windows_uia: passed under {version}: {len(walk.readings)} steps read as the table says")
        return 0
    except WalkFailed as failure:
        print(f"windows_uia: FAILED: {failure}")
        return 1
    finally:
        walk.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
