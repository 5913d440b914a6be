"""Drives the real program as a screen reader and a keyboard-only technician
would: through AT-SPI, the accessibility bus of Linux desktops, and X key
events, with no mouse at all.

    dbus-run-session -- python3 tst_accessibility.py PROGRAM DEVICES_SCRIPT [ARG...]

DEVICES_SCRIPT (devicesim/demo.py) is run as DEVICES_SCRIPT WORKDIR ARG...:
it starts the demo's simulated devices, installs the stand-in tools and
writes the firmware images in the working directory, then prints READY.

The test starts its own virtual display (Xvfb picks a free number), the
accessibility bus and registry, the devices (port 80 of 127.0.0.x, so it
runs as root, best in a private network namespace) and the program in a
temporary working directory. It prints the accessibility tree at each stage.
From CTest's environment it takes the window title the build gives the
program (BURNLIGHT_TITLE) and its block of loopback addresses
(BURNLIGHT_ADDRESSES), which must hold every device of the demo's set.
"""

import importlib.util
import ipaddress
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb  # noqa: E402

PROGRAM = None
DEVICES_COMMAND = None
WINDOW_TITLE = None
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REGISTRY = "/usr/libexec/at-spi2-registryd"

# Devices of the demo set: one that answers at once, one that asks for a
# password. The firmware images are named for the device they fit.
PLAIN_DEVICE = ("127.0.0.12", "POE Clock Type A", "poe-clock-type-a.bin")
LOCKED_DEVICE = ("127.0.0.20", "WIFI Clock Type B", "wifi-clock-type-b.bin", "s3cret")

# Generous bounds for a loaded machine; a healthy run needs a fraction.
STEP_TIMEOUT = 60
FLASH_TIMEOUT = 120

pyatspi = None
GLib = None


def stop(process):
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def pump(seconds=0.0):
    """Runs the event loop that delivers accessibility events."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.02)


def wait_for(what, predicate, timeout=STEP_TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        pump()
        try:
            result = predicate()
        except Exception:  # the tree can change under a query
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def wait_until(what, predicate, timeout=STEP_TIMEOUT):
    """As wait_for, before the accessibility client is loaded."""
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)


def xdotool(*args):
    subprocess.run(["xdotool"] + list(args), check=True, timeout=STEP_TIMEOUT)


def keys(*names):
    for name in names:
        xdotool("key", "--clearmodifiers", name)
        pump(0.15)


def type_text(text):
    xdotool("type", "--delay", "40", text)
    pump(0.2)


class Node:
    """One accessible object as the client sees it at one moment."""

    def __init__(self, accessible, depth):
        accessible.clear_cache()
        self.accessible = accessible
        self.depth = depth
        self.role = accessible.getRoleName()
        self.name = accessible.name or ""
        self.description = accessible.description or ""
        self.states = {pyatspi.stateToString(s) for s in accessible.getState().getStates()}
        self.value = None
        self.text = None
        try:
            self.value = accessible.queryValue().currentValue
        except NotImplementedError:
            pass
        try:
            text = accessible.queryText()
            self.text = text.getText(0, text.characterCount)
        except NotImplementedError:
            pass

    @property
    def showing(self):
        return "showing" in self.states

    def line(self):
        parts = ["  " * self.depth + "[%s] %r" % (self.role, self.name)]
        if self.description:
            parts.append("description=%r" % self.description)
        if self.value is not None:
            parts.append("value=%g" % self.value)
        if self.text is not None:
            parts.append("text=%r" % self.text)
        shown = sorted(self.states & {"focused", "focusable", "showing"})
        if shown:
            parts.append("{%s}" % ", ".join(shown))
        return " ".join(parts)


class Desktop:
    """The virtual display, the accessibility bus and its registry, and this
    client: one for the whole run, as the client library keeps its bus."""

    def __init__(self):
        self.processes = []
        self.events = []

    def start(self):
        global pyatspi, GLib
        server, display = xvfb.start("640x800x24", STEP_TIMEOUT)
        self.processes.append(server)
        os.environ["DISPLAY"] = display
        self.processes.append(subprocess.Popen(
            [BUS_LAUNCHER, "--launch-immediately", "--a11y=1", "--screen-reader=0"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        # Asked by name only once it is taken: asking earlier would have the
        # session bus start a second launcher.
        wait_until("the accessibility bus", lambda: b"true" in subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
            capture_output=True, timeout=STEP_TIMEOUT).stdout)
        registry = subprocess.Popen([REGISTRY], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(registry)
        if "running" not in registry.stdout.readline():
            raise RuntimeError("the accessibility registry did not start")

        # Only now: the client library finds the bus when it is loaded.
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import GLib as glib
        import pyatspi as atspi
        pyatspi, GLib = atspi, glib
        for event in ("object:property-change:accessible-name", "object:property-change:accessible-value",
                      "object:text-changed", "object:state-changed:focused"):
            pyatspi.Registry.registerEventListener(self.record, event)

    # Qt sends the object itself, not the new name or value, with a change:
    # read them from the object, as a screen reader does.
    def record(self, event):
        try:
            source = event.source
            source.clear_cache()
            data = event.any_data
            if event.type.endswith("accessible-name"):
                data = source.name or ""
            elif event.type.endswith("accessible-value"):
                data = source.queryValue().currentValue
            self.events.append((event.type, source.getRoleName(), source.name or "", data))
        except Exception:
            self.events.append((event.type, "", "", str(event.any_data)))

    def close(self):
        for process in reversed(self.processes):
            stop(process)


DESKTOP = Desktop()


class Session:
    """The devices and the program, in a fresh working directory."""

    def __init__(self, image):
        self.image = image
        self.processes = []
        self.work = tempfile.mkdtemp(prefix="burnlight-a11y-")
        self.app = None

    @property
    def events(self):
        return DESKTOP.events

    def start(self):
        DESKTOP.events.clear()
        devices = subprocess.Popen([sys.executable, DEVICES_COMMAND[0], self.work] + DEVICES_COMMAND[1:],
                                   stdout=subprocess.PIPE, text=True)
        self.processes.append(devices)
        while True:
            line = devices.stdout.readline()
            if not line:
                raise RuntimeError("the simulated devices did not start (port 80 needs root)")
            if line.startswith("READY"):
                break
        devices.stdout.close()

        # The file dialog opens in the home folder: give it one that holds
        # just the image the test picks.
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        shutil.copy(os.path.join(self.work, "firmware", self.image), self.home)

        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   QT_QUICK_BACKEND="software", HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.work, "config"))
        self.program = subprocess.Popen([PROGRAM], cwd=self.work, env=env)
        self.processes.append(self.program)
        self.app = wait_for("the program on the bus", self.find_app)
        self.window = wait_for("the program's window", lambda: subprocess.run(
            ["xdotool", "search", "--name", "^%s$" % re.escape(WINDOW_TITLE)], capture_output=True,
            text=True).stdout.split()[0])
        self.activate(self.window)

    def find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == os.path.basename(PROGRAM):
                if app.childCount > 0:
                    return app
        return None

    # No window manager here: a test gives a window the keyboard as one would.
    def activate(self, window):
        xdotool("windowfocus", "--sync", window)
        pump(0.2)

    def close(self):
        for process in reversed(self.processes):
            stop(process)
        shutil.rmtree(self.work, ignore_errors=True)
        # Gone from the bus before the next program comes.
        wait_for("the program to leave the bus", lambda: self.find_app() is None)

    def nodes(self, window_name=None):
        """The window's tree, fresh from the program (no cached answers)."""
        window_name = window_name or WINDOW_TITLE
        self.app.clear_cache()
        out = []

        def walk(accessible, depth):
            node = Node(accessible, depth)
            out.append(node)
            for i in range(accessible.childCount):
                child = accessible.getChildAtIndex(i)
                if child is not None:
                    walk(child, depth + 1)

        for i in range(self.app.childCount):
            frame = self.app.getChildAtIndex(i)
            if frame is not None and frame.name == window_name:
                walk(frame, 0)
        return out

    def parts(self):
        """The showing parts below the window, in tree order."""
        return [n for n in self.nodes() if n.depth == 1 and n.showing]

    def dump(self, title):
        print("--- %s" % title)
        for node in self.nodes():
            print(node.line())
        sys.stdout.flush()

    def part(self, role, name):
        for node in self.parts():
            if node.role == role and (name is None or node.name == name):
                return node
        return None

    def focused(self):
        return [n for n in self.parts() if "focused" in n.states]


def setUpModule():
    DESKTOP.start()


def tearDownModule():
    DESKTOP.close()


class Accessibility(unittest.TestCase):
    def start(self, image):
        self.session = Session(image)
        self.addCleanup(self.session.close)
        self.session.start()
        return self.session

    def assertParts(self, expected):
        """Role and name of every showing part, in order; a name of None
        matches any name."""
        actual = [(n.role, n.name) for n in self.session.parts()]
        self.assertEqual(len(actual), len(expected), actual)
        for (role, name), (want_role, want_name) in zip(actual, expected):
            self.assertEqual(role, want_role, actual)
            if want_name is not None:
                self.assertEqual(name, want_name, actual)

    def wait_part(self, role, name, timeout=STEP_TIMEOUT):
        try:
            return wait_for("%s %r" % (role, name), lambda: self.session.part(role, name), timeout)
        except AssertionError:
            self.session.dump("when the wait ended")
            raise

    def wait_focus(self, role, name):
        return wait_for("the keyboard on %s %r" % (role, name),
                        lambda: [n for n in self.session.focused() if n.role == role and n.name == name])

    def choose_in_dialog(self):
        """Picks the image in the file dialog with the keyboard alone."""
        dialog = wait_for("the file dialog", lambda: subprocess.run(
            ["xdotool", "search", "--name", "^Please choose a file$"], capture_output=True, text=True).stdout.split()[0])
        self.session.activate(dialog)
        table = wait_for("the dialog's file list", lambda: [
            n for n in self.session.nodes("Please choose a file") if n.role == "table" and "focused" in n.states])
        self.assertTrue(table)
        # Tab round to the path field, then type the image's path there.
        def path_field():
            return [n for n in self.session.nodes("Please choose a file")
                    if n.role == "text" and "focused" in n.states]
        for _ in range(20):
            if path_field():
                break
            keys("Tab")
        self.assertTrue(path_field(), "Tab reaches the dialog's path field")
        keys("ctrl+a")
        type_text(os.path.join(self.session.home, self.session.image))
        keys("Return")
        wait_for("the dialog to close", lambda: not subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Please choose a file$"],
            capture_output=True, text=True).stdout.split())
        self.session.activate(self.session.window)

    def names_heard(self, role):
        return [e[3] for e in self.session.events
                if e[0] == "object:property-change:accessible-name" and e[1] == role]

    def test_keyboard_only_flash(self):
        ip, device, image = PLAIN_DEVICE
        s = self.start(image)
        s.dump("at start")
        self.assertParts([("image", "Burnlight"), ("push button", "IP Address"), ("push button", "MAC Address"),
                          ("push button", "Choose firmware file"), ("push button", "Insert valid IP")])
        self.assertEqual(s.part("push button", "IP Address").description, "Opens the field to enter IP Address")
        self.assertEqual(s.part("push button", "Choose firmware file").description,
                         "Click here or drag and drop a file to flash.")
        self.assertIsNone(s.part("progress bar", None), "no progress bar while nothing is flashing")
        self.wait_focus("push button", "IP Address")

        keys("space")
        field = self.wait_part("text", "IP Address")
        self.assertEqual(field.description, "Enter IP Address")
        self.wait_focus("text", "IP Address")
        type_text(ip)
        wait_for("the typed address", lambda: s.part("text", "IP Address").text == ip)
        keys("Return")

        identified = "%s (%s)" % (ip, device)
        self.wait_part("push button", identified)
        self.wait_part("push button", "Drag and drop valid file")
        mac = wait_for("the MAC", lambda: [n.name for n in s.parts() if n.name.count(":") == 5])[0]
        s.dump("after identification")
        self.assertParts([("image", "Burnlight"), ("push button", identified), ("push button", mac),
                          ("push button", "Choose firmware file"), ("push button", "Drag and drop valid file")])
        # Return closed the field and left the keyboard on the bar, closed.
        self.wait_focus("push button", identified)

        keys("Tab")
        self.wait_focus("push button", mac)
        keys("Tab")
        self.wait_focus("push button", "Choose firmware file")
        keys("Return")
        self.choose_in_dialog()
        self.wait_part("push button", "Click here to flash file")
        self.assertEqual(s.part("push button", "Choose firmware file").description, image)
        self.wait_focus("push button", "Choose firmware file")

        keys("Tab")
        self.wait_focus("push button", "Click here to flash file")
        keys("Return")
        bar = self.wait_part("progress bar", "Flashing firmware")
        seen = set()
        while True:
            node = s.part("progress bar", "Flashing firmware")
            if node is None:
                break
            if node.value not in seen and len(seen) == 2:
                s.dump("during the flash")
            seen.add(node.value)
            pump(0.05)
        self.assertGreaterEqual(len(seen), 3, "the value climbs: %s" % sorted(seen))
        self.assertTrue(all(0 <= v <= 100 for v in seen), seen)
        self.assertIsNone(s.part("push button", "0%"))

        self.wait_part("push button", "Complete")
        s.dump("at Complete")
        self.assertParts([("image", "Burnlight"), ("push button", "IP Address"), ("push button", "MAC Address"),
                          ("push button", "Choose firmware file"), ("push button", "Complete")])
        self.assertEqual(s.part("push button", "Choose firmware file").description,
                         "Click here or drag and drop a file to flash.")
        self.wait_part("push button", "Insert valid IP")

        values = [e[3] for e in s.events
                  if e[0] == "object:property-change:accessible-value" and e[1] == "progress bar"]
        print("--- progress values read: %s" % sorted(seen))
        print("--- progress value changes heard: %s" % values)
        # Read when the change arrives: the last steps may already be past,
        # and the reading goes back to 0 for the next flash.
        self.assertGreaterEqual(len(set(values)), 3, "value changes were announced")
        climb = values[:values.index(max(values)) + 1]
        self.assertEqual(climb, sorted(climb), "the announced value only climbs")
        print("--- name changes heard:")
        for event in s.events:
            if event[0] == "object:property-change:accessible-name":
                print("  [%s] %r" % (event[1], event[3]))
        focused = [(e[1], e[2]) for e in s.events if e[0] == "object:state-changed:focused" and e[3]]
        print("--- focus moves heard: %s" % focused)
        # A screen reader follows the keyboard by these.
        for part in (("text", "IP Address"), ("push button", mac), ("push button", "Choose firmware file"),
                     ("push button", "Click here to flash file"), ("progress bar", "Flashing firmware"),
                     ("push button", "Complete")):
            self.assertIn(part, focused)
        heard = self.names_heard("push button")
        for name in (identified, mac, "Drag and drop valid file", "Complete", "Insert valid IP"):
            self.assertIn(name, heard)

    def test_press_actions_and_password(self):
        ip, device, image, password = LOCKED_DEVICE
        s = self.start(image)
        s.dump("at start")

        self.press(s.part("push button", "IP Address"))
        self.wait_part("text", "IP Address")
        type_text(ip)
        keys("Return")
        # Named by what to type, never by anything typed.
        field = self.wait_part("password text", "Enter Password")
        self.assertEqual(field.description, "Enter Password")
        self.wait_focus("password text", "Enter Password")
        typing_from = len(s.events)
        type_text(password)
        wait_for("the masked password", lambda: s.part("password text", "Enter Password").text == "*" * len(password))
        s.dump("password typed")
        pump(0.5)
        typed = [e for e in s.events[typing_from:] if e[0].startswith("object:text-changed")]
        keys("Return")
        identified = "%s (%s)" % (ip, device)
        self.wait_part("push button", identified)
        self.wait_part("push button", "Drag and drop valid file")
        self.assertIsNone(s.part("push button", "Password"), "the password bar goes once the device is open")

        self.press(s.part("push button", "Choose firmware file"))
        self.choose_in_dialog()
        button = self.wait_part("push button", "Click here to flash file")
        self.press(button)
        self.wait_part("progress bar", "Flashing firmware")
        self.wait_part("push button", "Complete", FLASH_TIMEOUT)
        s.dump("at Complete")

        # The typing is heard, as stars; not the password, nor any character
        # of it, in any report.
        self.assertTrue([e for e in typed if e[0].startswith("object:text-changed:insert")], "the typing was heard")
        for event in typed + [e for e in s.events if e[1] == "password text" and "text-changed" in e[0]]:
            self.assertEqual(str(event[3]).strip("*"), "", "a report of the password field: %s" % (event,))
        for event in s.events:
            self.assertNotIn(password, str(event[2]) + str(event[3]), "an event carried the password: %s" % (event,))

    def press(self, node):
        self.assertIsNotNone(node)
        action = node.accessible.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn("Press", names)
        action.doAction(names.index("Press"))
        pump(0.2)


def demo_addresses(script):
    """The addresses of every device the demo's script starts."""
    found = importlib.util.spec_from_file_location("demo_devices", script)
    demo = importlib.util.module_from_spec(found)
    found.loader.exec_module(demo)
    return [ipaddress.ip_address(device[0]) for device in demo.DEVICES]


def main():
    global PROGRAM, DEVICES_COMMAND, WINDOW_TITLE
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM = os.path.abspath(sys.argv[1])
    DEVICES_COMMAND = [os.path.abspath(sys.argv[2])] + sys.argv[3:]
    WINDOW_TITLE = os.environ.get("BURNLIGHT_TITLE")
    if not WINDOW_TITLE or "BURNLIGHT_ADDRESSES" not in os.environ:
        sys.exit("BURNLIGHT_TITLE and BURNLIGHT_ADDRESSES come from CTest: run the test through it")
    # Tests run side by side: a demo device outside this test's block could
    # meet another test's devices.
    block = ipaddress.ip_network(os.environ["BURNLIGHT_ADDRESSES"])
    addresses = demo_addresses(DEVICES_COMMAND[0])
    outside = [str(a) for a in addresses if a not in block]
    if outside:
        sys.exit("demo devices outside the block %s: %s" % (block, ", ".join(outside)))
    for device in (PLAIN_DEVICE, LOCKED_DEVICE):
        if ipaddress.ip_address(device[0]) not in addresses:
            sys.exit("the demo's set has no device on %s" % device[0])
    # The client library's own deprecations are not ours to fix.
    warnings.simplefilter("ignore", DeprecationWarning)
    warnings.simplefilter("ignore", ImportWarning)
    # A hung step must not outlive the suite's bound.
    signal.signal(signal.SIGALRM, lambda *_: sys.exit("accessibility test timed out"))
    signal.alarm(600)
    unittest.main(argv=[sys.argv[0]], verbosity=2)


if __name__ == "__main__":
    main()
