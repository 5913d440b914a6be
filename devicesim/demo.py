#!/usr/bin/env python3
"""Starts a set of simulated devices for the demo and keeps them running.

    python3 devicesim/demo.py WORKDIR STANDIN

Installs the built stand-in program STANDIN in WORKDIR as both tools, writes
into WORKDIR/firmware one firmware image named for each device type it fits
and one that fits no demo device, starts every device on its loopback address
(port 80) and prints what to try. Ends the devices on SIGINT or SIGTERM.
"""

import json
import os
import random
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# Progress that a technician can follow on the button.
SLOW_FLASH = {"progress": list(range(0, 101, 5)), "delay_ms": 150}

# The trailer's type letter of each device type's firmware.
TYPE_LETTERS = {
    "POE Clock Type B": "A",
    "POE Clock Type A": "B",
    "WIFI Clock Type B": "C",
    "WIFI Clock Type A": "D",
    "KV2600 Type B": "E",
    "KV2600 Type A": "F",
    "DuvOduzur Type B": "G",
}
# "H" names the type of a device that could not be identified, so every
# device refuses this one.
MISFIT = ("fits-no-demo-device", "H")

DEVICES = [
    ("127.0.0.11", {"family": "POE", "revision": "B", "update": "KV-TS-2026-11"}, "POE Clock Type B", "posts an update code"),
    ("127.0.0.12", {"family": "POE", "revision": "A"}, "POE Clock Type A", ""),
    ("127.0.0.13", {"family": "WIFI", "revision": "B"}, "WIFI Clock Type B", ""),
    ("127.0.0.14", {"family": "WIFI", "revision": "A"}, "WIFI Clock Type A", ""),
    ("127.0.0.15", {"family": "KV2600", "revision": "B"}, "KV2600 Type B", ""),
    ("127.0.0.16", {"family": "KV2600", "revision": "A"}, "KV2600 Type A", ""),
    ("127.0.0.17", {"family": "DuvOduzur", "revision": "B"}, "DuvOduzur Type B", ""),
    ("127.0.0.20", {"family": "WIFI", "revision": "B", "password": "s3cret"}, "WIFI Clock Type B", "asks for the password s3cret"),
    ("127.0.0.21", {"faults": {"*": "silent"}}, None, "never answers"),
    ("127.0.0.22", {"family": "KV2600", "revision": "A",
                    "flash": {"progress": [0, 10, 20, 30], "delay_ms": 300,
                              "lines": ["ERROR: verify failed at block 31\r\n"], "exit": 1}},
     "KV2600 Type A", "fails while flashing"),
]


def install_standins(workdir, standin):
    for tool in ("arpping.exe", "eflash.exe"):
        target = os.path.join(workdir, tool)
        shutil.copyfile(standin, target)
        os.chmod(target, 0o755)


def image_name(device):
    return device.lower().replace(" ", "-") + ".bin"


def write_image(path, letter):
    rng = random.Random(letter)
    with open(path, "wb") as image:
        image.write(bytes(rng.randrange(256) for _ in range(64 * 1024)))
        image.write(b"QRV" + letter.encode("ascii"))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    workdir = os.path.abspath(sys.argv[1])
    state = os.path.join(workdir, "simdevices")
    firmware = os.path.join(workdir, "firmware")
    os.makedirs(state, exist_ok=True)
    os.makedirs(firmware, exist_ok=True)
    install_standins(workdir, sys.argv[2])
    for device, letter in list(TYPE_LETTERS.items()) + [MISFIT]:
        write_image(os.path.join(firmware, image_name(device)), letter)

    processes = []
    rows = []
    for host, config, device, note in DEVICES:
        config = dict(config)
        config.setdefault("flash", SLOW_FLASH)
        config_path = os.path.join(state, "%s-80.config.json" % host)
        with open(config_path, "w") as handle:
            json.dump(config, handle)
        process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "device.py"), "--host", host, "--port", "80",
             "--config", config_path, "--state-dir", state],
            stdout=subprocess.PIPE, text=True)
        if not process.stdout.readline().startswith("READY"):
            sys.exit("device %s did not start (port 80 needs root)" % host)
        processes.append(process)
        what = ", ".join(part for part in (device, note) if part)
        rows.append((host, what, os.path.join("firmware", image_name(device)) if device else ""))

    print("Simulated devices (type the address, then drop or choose the file):")
    for host, what, image in rows:
        print("  %-11s %-48s %s" % (host, what, image))
    print("  A file that every device refuses: %s" % os.path.join("firmware", image_name(MISFIT[0])))
    print("READY", flush=True)

    def stop(signum, frame):
        for process in processes:
            process.terminate()
        for process in processes:
            process.wait()
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
