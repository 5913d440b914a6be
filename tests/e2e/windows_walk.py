#!/usr/bin/env python3
"""Walks a technician's whole workflow through the real Windows program under
Wine, with real keys and clicks (xdotool), against simulated devices on
loopback, and takes a screenshot of each stage.

    windows_walk.py ZIP STANDIN_EXE VENDORTOOL32_EXE [SHOTS_DIR]

ZIP is read where windows/package.sh made it: the version.env beside it
(written by CMake from project()) names the package and the window title.

Unzips the package into a fresh folder of a fresh Wine prefix (drive D:, no
drive reaching the build machine), puts the stand-in tool beside
burnlight.exe as arpping.exe and eflash.exe, and then, in one window:
  1. types a device's address and Return; the device name and the MAC fill;
  2. clicks the file picture and types the firmware's Windows path into the
     file dialog; clicks "Click here to flash file"; the percentage climbs;
     "Complete": the device received the payload byte for byte, the update
     code post arrived, flashfile.tmp is gone;
  3. a file of another type: "Invalid file for selected device", no flash;
  4. a flashing program that prints an error, one that exits non-zero, one
     that crashes and a 32-bit one that crashes (VENDORTOOL32_EXE, the
     stand-in built as vendors build their tools): each "Error during flash,
     try again." at once (no crash dialog waits for a click), payload kept;
  5. the window closed while the flashing program still runs: no tool is
     left behind.
A person can watch it: set DISPLAY to a running X server and WALK_SLOW=1.
Exit status 0 when every stage passed. Prints where the screenshots are.
"""

import glob
import hashlib
import json
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import panel_drawn  # noqa: E402
import xvfb  # noqa: E402

GREY = (0x99, 0x99, 0x99)
GREEN = (0x69, 0xC5, 0x6E)
YELLOW = (0xD9, 0xD9, 0x26)
RED = (0xF7, 0x3E, 0x3E)
# Points of the 320 x 550 window that show a bar's colour (left of any caption).
IP_BAR = (8, 100)
MAC_BAR = (8, 160)
FILE_PICTURE = (160, 340)
BUTTON = (8, 520)
BUTTON_CENTRE = (160, 520)

# One flash a technician can follow, and three that fail in different ways.
SLOW = {"progress": list(range(0, 101, 10)), "delay_ms": 250}
DEVICES = {
    "good": ("127.0.70.1", {"family": "POE", "revision": "B", "update": "KV-TS-2026-11", "flash": SLOW}),
    "error": ("127.0.70.2", {"family": "POE", "revision": "B", "flash": {
        "progress": [0, 20, 40], "delay_ms": 200, "lines": ["ERROR: verify failed at block 31\r\n"], "exit": 0}}),
    "exit": ("127.0.70.3", {"family": "POE", "revision": "B", "flash": {
        "progress": [0, 30], "delay_ms": 200, "exit": 3}}),
    "crash": ("127.0.70.4", {"family": "POE", "revision": "B", "flash": {
        "progress": [0, 20, 40, 61], "delay_ms": 200, "crash": True}}),
    "hang": ("127.0.70.5", {"family": "POE", "revision": "B", "flash": {
        "progress": [0, 30], "hang": True}}),
    # Flashed by the 32-bit vendor-built stand-in, whose script is its own.
    "crash32": ("127.0.70.6", {"family": "POE", "revision": "B"}),
}
VENDOR_CRASH_SCRIPT = "progress 0 20 40 61\ndelay 200\ncrash\n"
SLOW_WALK = os.environ.get("WALK_SLOW") == "1"


class WalkFailed(Exception):
    pass


def build_version(zip_path):
    """What the package's build says of its version (version.env)."""
    path = os.path.join(os.path.dirname(zip_path), "version.env")
    if not os.path.exists(path):
        raise WalkFailed(f"no version.env beside {zip_path}: walk the zip where windows/package.sh made it")
    with open(path) as f:
        return dict(token.split("=", 1) for token in shlex.split(f.read(), comments=True))


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout


class Walk:
    def __init__(self, zip_path, standin, vendortool32, shots, devices=None):
        self.tmp = tempfile.mkdtemp(prefix="burnlight-walk.")
        self.devices = DEVICES if devices is None else devices
        self.shots = shots
        self.step = 0
        self.procs = []
        self.zip_path = zip_path
        self.standin = standin
        self.vendortool32 = vendortool32
        self.window = None
        self.version = None

    # -- set-up ---------------------------------------------------------
    def start_display(self):
        if os.environ.get("DISPLAY") and os.environ.get("WALK_SLOW") == "1":
            return
        try:
            process, display = xvfb.start("1920x1200x24")
        except RuntimeError as error:
            raise WalkFailed(str(error))
        self.procs.append(process)
        os.environ["DISPLAY"] = display

    def make_prefix(self):
        self.version = build_version(self.zip_path)
        drive = os.path.join(self.tmp, "drive")
        os.makedirs(drive)
        prefix = os.path.join(self.tmp, "prefix")
        # The prefix is made as every test prefix is, by windows/wine.sh, and
        # this walk takes over the Wine settings that made it, the choice of
        # Wine (BURNLIGHT_WINE, and the PATH that leads to that Wine) included.
        # Its standard error stays the walk's: where the prefix was not made,
        # it holds the one line that says which step failed.
        made = subprocess.run(["bash", "-c", '. "$0/windows/wine.sh" && wine_lib_fresh_prefix "$1" "$2" && env -0',
                               ROOT, prefix, drive], check=True, stdout=subprocess.PIPE).stdout
        for entry in made.decode().split("\0"):
            name, _, value = entry.partition("=")
            if name.startswith("WINE") or name in ("PATH", "BURNLIGHT_WINE"):
                os.environ[name] = value
        with zipfile.ZipFile(self.zip_path) as z:
            z.extractall(drive)
        self.folder = os.path.join(drive, self.version["BURNLIGHT_PACKAGE"])
        if not os.path.isdir(self.folder):
            raise WalkFailed(f"the zip holds no folder {self.version['BURNLIGHT_PACKAGE']}")
        self.dos_folder = "D:\\" + os.path.basename(self.folder)
        for tool in ("arpping.exe", "eflash.exe"):
            shutil.copy(self.standin, os.path.join(self.folder, tool))
        fw = os.path.join(drive, "firmware files")
        os.makedirs(fw)
        rng = random.Random(7)
        self.payload = bytes(rng.randrange(256) for _ in range(96 * 1024))
        with open(os.path.join(fw, "poe-clock-type-b.bin"), "wb") as f:
            f.write(self.payload + b"QRVA")
        with open(os.path.join(fw, "wifi-clock-type-b.bin"), "wb") as f:
            f.write(self.payload + b"QRVC")
        self.fw_dos = "D:\\firmware files\\"

    def start_devices(self):
        self.state = os.path.join(self.folder, "simdevices")
        os.makedirs(self.state)
        for name, (host, config) in self.devices.items():
            path = os.path.join(self.tmp, name + ".json")
            with open(path, "w") as f:
                json.dump(config, f)
            device = subprocess.Popen([sys.executable, os.path.join(ROOT, "devicesim", "device.py"), "--host", host,
                                       "--port", "80", "--config", path, "--state-dir", self.state],
                                      stdout=subprocess.PIPE, text=True)
            self.procs.append(device)
            if not device.stdout.readline().startswith("READY"):
                raise WalkFailed(f"device {host} did not start")

    def start_program(self):
        log = open(os.path.join(self.tmp, "wine.log"), "w")
        self.program = subprocess.Popen(["wine", self.dos_folder + "\\burnlight.exe"], cwd=self.folder,
                                        stdout=log, stderr=subprocess.STDOUT)
        self.window = self.wait_window("^" + re.escape(self.version["BURNLIGHT_TITLE"]) + "$", 120)
        time.sleep(1)
        self.origin = self.window_origin(self.window)
        self.expect(lambda p: panel_drawn.main(self.capture()) == 0, "the panel to be drawn", 30)
        self.shot("start")

    # -- X helpers ------------------------------------------------------
    def wait_window(self, pattern, seconds):
        end = time.time() + seconds
        while time.time() < end:
            ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                                 capture_output=True, text=True).stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.2)
        raise WalkFailed(f"no window named {pattern}")

    def window_origin(self, window):
        info = run("xwininfo", "-id", window)
        x = int(info.split("Absolute upper-left X:")[1].split()[0])
        y = int(info.split("Absolute upper-left Y:")[1].split()[0])
        return x, y

    def click(self, point):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], capture_output=True)
        run("xdotool", "mousemove", str(self.origin[0] + point[0]), str(self.origin[1] + point[1]), "click", "1")
        self.pause()

    def keys(self, *keys):
        run("xdotool", "key", "--delay", "40", *keys)
        self.pause()

    def type(self, text):
        run("xdotool", "type", "--delay", "40", text)
        self.pause()

    def pause(self):
        time.sleep(0.8 if SLOW_WALK else 0.3)

    def capture(self):
        path = os.path.join(self.tmp, "capture.png")
        run("import", "-window", self.window, path)
        return path

    def colour(self, point):
        _w, _h, pixel = panel_drawn.read_ppm(self.capture())
        return pixel(*point)

    def colours(self):
        _w, _h, pixel = panel_drawn.read_ppm(self.capture())
        return {"ip": pixel(*IP_BAR), "mac": pixel(*MAC_BAR), "button": pixel(*BUTTON)}

    def expect(self, predicate, what, seconds=20):
        end = time.time() + seconds
        last = None
        while time.time() < end:
            last = self.colours()
            if predicate(last):
                return last
            time.sleep(0.1)
        self.shot("failed")
        raise WalkFailed(f"waited {seconds} s for {what}; last colours {last}")

    def shot(self, name):
        self.step += 1
        target = os.path.join(self.shots, f"{self.step:02d}-{name}.png")
        shutil.copy(self.capture(), target)

    # -- the technician's steps -----------------------------------------
    def enter_address(self, host):
        self.click(IP_BAR)
        self.keys("ctrl+a")
        self.type(host)
        self.shot(f"address-{host}")
        self.keys("Return")
        self.expect(lambda c: c["ip"] == YELLOW, "the IP bar to test the address (yellow)", 10)
        self.shot("testing-address")
        self.expect(lambda c: c["ip"] == GREEN and c["mac"] == GREEN, "the device name and the MAC (green bars)", 30)
        self.shot("identified")

    def choose_file(self, name):
        self.click(FILE_PICTURE)
        self.answer_file_dialog(name)

    def answer_file_dialog(self, name):
        dialog = self.wait_window("^Please choose a file$", 30)
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog], capture_output=True)
        time.sleep(1)
        self.shot_window(dialog, "file-dialog")
        self.type(self.fw_dos + name)
        self.keys("Return")
        end = time.time() + 20
        while time.time() < end and subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Please choose a file$"],
                                                   capture_output=True).returncode == 0:
            time.sleep(0.2)
        # No window manager gives the main window the keyboard back.
        subprocess.run(["xdotool", "windowfocus", self.window], capture_output=True)

    def shot_window(self, window, name):
        self.step += 1
        run("import", "-window", window, os.path.join(self.shots, f"{self.step:02d}-{name}.png"))

    def calls(self, tool):
        path = os.path.join(self.folder, "standin-calls.jsonl")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [c for c in map(json.loads, f) if c["tool"] == tool]

    def requests(self, host):
        path = os.path.join(self.state, f"{host}-80.requests.jsonl")
        with open(path) as f:
            return [json.loads(line) for line in f if line.strip()]

    def temp_file(self):
        return os.path.join(self.folder, "flashfile.tmp")

    def walk(self):
        host = DEVICES["good"][0]
        self.enter_address(host)
        self.choose_file("poe-clock-type-b.bin")
        self.expect(lambda c: c["button"] == GREEN, "\"Click here to flash file\" (green button)")
        self.shot("ready-to-flash")
        with open(self.temp_file(), "rb") as f:
            if f.read() != self.payload:
                raise WalkFailed("flashfile.tmp is not the payload")
        self.click(BUTTON_CENTRE)
        # The percentage: the button's front face fills green from the left.
        self.expect(lambda c: c["button"] == GREEN and c["ip"] == GREEN, "the progress bar to fill", 15)
        self.shot("flashing")
        self.expect(lambda c: c["ip"] == GREY and c["button"] == GREEN, "\"Complete\" with every step reset", 30)
        self.shot("complete")
        self.expect(lambda c: c["button"] == GREY, "\"Insert valid IP\" after the completion pause", 10)
        received = os.path.join(self.state, f"{host}.received")
        with open(received, "rb") as f:
            if f.read() != self.payload:
                raise WalkFailed("the device did not receive the payload byte for byte")
        if os.path.exists(self.temp_file()):
            raise WalkFailed("flashfile.tmp is still there after Complete")
        posts = [r for r in self.requests(host) if r.get("method") == "POST" and r.get("path", "").startswith("/etc/update_code")]
        if len(posts) != 1:
            raise WalkFailed(f"expected one update code post, got {len(posts)}")
        flashes = self.calls("eflash.exe")
        if len(flashes) != 1 or flashes[0]["argv"][:4] != ["-i", host, "-m", "00:1A:2B:3C:4D:5E"]:
            raise WalkFailed(f"eflash.exe was called as {flashes}")
        print("walk: flash complete, payload intact, update code posted, flashfile.tmp removed")

        # A file made for another device type.
        self.enter_address(DEVICES["error"][0])
        before = len(self.calls("eflash.exe"))
        self.choose_file("wifi-clock-type-b.bin")
        self.expect(lambda c: c["button"] == RED, "\"Invalid file for selected device\" (red)", 10)
        self.shot("invalid-file")
        self.expect(lambda c: c["button"] == GREY, "the button to close after the message", 10)
        self.click(BUTTON_CENTRE)
        time.sleep(2)
        if len(self.calls("eflash.exe")) != before:
            raise WalkFailed("a flash started with a file of another type")
        print("walk: file of another type refused, no flash started")

        for kind in ("error", "exit", "crash", "crash32"):
            host = DEVICES[kind][0]
            if kind != "error":
                self.enter_address(host)
            if kind == "crash32":
                self.use_flashing_program(self.vendortool32, VENDOR_CRASH_SCRIPT)
            self.choose_file("poe-clock-type-b.bin")
            self.expect(lambda c: c["button"] == GREEN, "\"Click here to flash file\"")
            started = time.time()
            self.click(BUTTON_CENTRE)
            self.expect(lambda c: c["button"] == RED, f"\"Error during flash, try again.\" ({kind})", 15)
            took = time.time() - started
            self.shot(f"flash-{kind}")
            if subprocess.run(["xdotool", "search", "--name", "Program Error"], capture_output=True).returncode == 0:
                raise WalkFailed("a crash dialog is open")
            with open(self.temp_file(), "rb") as f:
                if f.read() != self.payload:
                    raise WalkFailed(f"the payload was not kept after the {kind} run")
            if kind == "crash32":
                # The 32-bit program itself ran: it took the payload before it crashed.
                with open(os.path.join(self.folder, "received.bin"), "rb") as f:
                    if f.read() != self.payload:
                        raise WalkFailed("the 32-bit flashing program did not receive the payload")
                self.use_flashing_program(self.standin, None)
            # The front face comes back with the failed run's progress on it.
            self.expect(lambda c: c["button"] != RED, "the button to close after the message", 10)
            what = {"error": "prints ERROR", "exit": "exits 3", "crash": "crashes", "crash32": "is 32-bit and crashes"}[kind]
            print(f"walk: flashing program that {what}: \"Error during flash, try again.\" {took:.1f} s after the click, payload kept")

    def use_flashing_program(self, program, script):
        shutil.copy(program, os.path.join(self.folder, "eflash.exe"))
        path = os.path.join(self.folder, "eflash.script")
        if script is None:
            os.remove(path)
        else:
            with open(path, "w") as f:
                f.write(script)

    def close_while_flashing(self):
        host = DEVICES["hang"][0]
        self.enter_address(host)
        self.choose_file("poe-clock-type-b.bin")
        self.expect(lambda c: c["button"] == GREEN, "\"Click here to flash file\"")
        self.click(BUTTON_CENTRE)
        self.expect(lambda c: c["button"] == GREEN and c["ip"] == GREEN, "the flash to be under way", 15)
        self.shot("closing-while-flashing")
        if not self.tool_running():
            raise WalkFailed("the flashing program is not running")
        # As a technician closes it: Alt+F4 asks the window to close.
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], capture_output=True)
        self.keys("alt+F4")
        try:
            self.program.wait(30)
        except subprocess.TimeoutExpired:
            raise WalkFailed("the program did not end when its window was closed")
        self.window = None
        end = time.time() + 10
        while time.time() < end and self.tool_running():
            time.sleep(0.2)
        if self.tool_running():
            raise WalkFailed("the flashing program outlived the window")
        print("walk: window closed while flashing: the program ended and left no flashing program behind")

    def tool_running(self):
        # Wine shows a Windows program by its Windows path (D:\\...\\eflash.exe),
        # unlike any Linux stand-in run beside this walk. Other Wine runs on
        # the machine may have an eflash.exe of their own: only one started
        # in this walk's prefix counts.
        ours = ("WINEPREFIX=" + os.environ["WINEPREFIX"]).encode()
        found = subprocess.run(["pgrep", "-f", r"\\eflash\.exe"], capture_output=True, text=True).stdout.split()
        for pid in found:
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if ours in f.read().split(b"\0"):
                        return True
            except OSError:
                continue
        return False

    def close(self):
        if self.window:
            subprocess.run(["xdotool", "windowclose", self.window], capture_output=True)
        subprocess.run(["wineserver", "-k"], capture_output=True)
        for p in reversed(self.procs):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)


def main(argv):
    if len(argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    shots = os.path.abspath(argv[4] if len(argv) == 5 else tempfile.mkdtemp(prefix="burnlight-walk-shots."))
    os.makedirs(shots, exist_ok=True)
    for old in glob.glob(os.path.join(shots, "*.png")):
        os.remove(old)
    walk = Walk(os.path.abspath(argv[1]), os.path.abspath(argv[2]), os.path.abspath(argv[3]), shots)
    try:
        walk.start_display()
        walk.make_prefix()
        walk.start_devices()
        walk.start_program()
        walk.walk()
        walk.close_while_flashing()
        print("walk: passed")
        return 0
    except WalkFailed as failure:
        print(f"walk: FAILED: {failure}")
        return 1
    finally:
        walk.close()
        print(f"walk: screenshots in {shots}")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
