#!/usr/bin/env python3
"""Stand-in for the Windows tools arpping.exe and eflash.exe.

Acts as the tool named by its own file name (a name starting with "arpping"
or "eflash"). It never opens a socket: all it knows about devices comes from
files, so tests can run it anywhere without reaching the network.

Every run first appends one JSON line to ./standin-calls.jsonl:
    {"tool": "arpping.exe" | "eflash.exe", "argv": [args...], "cwd": "..."}

Device address: arpping takes its last argument, eflash the one after "-i".

Script, first found wins:
  1. env ARPPING_SCRIPT / EFLASH_SCRIPT: JSON text, or "@/path/to/file.json";
  2. the device registry $BURNLIGHT_SIM_DIR/<ip>.json (default
     ./simdevices/<ip>.json) = {"mac": "...", "arp": script|null,
     "flash": script|null}, using its "arp" or "flash" member;
  3. the defaults below.

Script object (every key optional), run in this order:
  "stderr": text written to standard error first
  "chunks": strings written in order, each flushed on its own
  "hex": hex strings, each written as raw bytes
  "lines": strings written in order (no line feed added)
  "progress": ints, each written as "Writing flash: Complete: N%\r\n"
  "random_bytes": N pseudo-random bytes, the same for the same "seed"
  "seed": seed of those bytes (default 1), so a failing run can be replayed
  "long_line": N bytes of "x" without a line feed
  "delay_ms": pause before every write after the first
  "exit": exit code (default 0)
  "crash": true kills the tool with SIGSEGV after its output
  "hang": true sleeps after the output until the tool is killed
  "copy": eflash only; false suppresses the payload copy, true forces it

Defaults:
  arpping, device with a "mac": "Reply <ip> <mac>\r\n", exit 0.
  arpping, no device: "No response from <ip>\r\n", exit 1.
  eflash, device known (or "copy": true): the payload file (the argument
    before "--verbose") is copied to <simdir>/<ip>.received before any
    output; then, without a script, progress 0, 10, ..., 100 and exit 0.
  eflash, no device and no script: "ERROR: no device at <ip>\r\n", exit 1.
  eflash, payload unreadable: "ERROR: cannot read <path>\r\n", exit 1.
"""

import json
import os
import random
import resource
import shutil
import signal
import sys
import time


def log_call(tool):
    record = {"tool": tool, "argv": sys.argv[1:], "cwd": os.getcwd()}
    with open("standin-calls.jsonl", "a", encoding="utf-8") as log:
        log.write(json.dumps(record) + "\n")


def sim_dir():
    return os.environ.get("BURNLIGHT_SIM_DIR") or os.path.join(".", "simdevices")


def load_device(ip):
    # An address that could escape the registry directory names no device.
    if not ip or "/" in ip or "\\" in ip or ip in (".", ".."):
        return None
    try:
        with open(os.path.join(sim_dir(), ip + ".json"), encoding="utf-8") as f:
            device = json.load(f)
    except (OSError, ValueError):
        return None
    return device if isinstance(device, dict) else None


def load_env_script(name):
    text = os.environ.get(name)
    if text is None:
        return None
    if text.startswith("@"):
        with open(text[1:], encoding="utf-8") as f:
            text = f.read()
    return json.loads(text)


class Writer:
    def __init__(self, delay_ms):
        self.delay = max(0, delay_ms) / 1000.0
        self.first = True

    def write(self, data):
        if not self.first and self.delay:
            time.sleep(self.delay)
        self.first = False
        view = memoryview(data)
        while view:
            written = os.write(1, view)
            view = view[written:]


def run_script(script):
    if script.get("stderr"):
        os.write(2, str(script["stderr"]).encode("utf-8"))
    out = Writer(int(script.get("delay_ms", 0)))
    for chunk in script.get("chunks") or []:
        out.write(chunk.encode("utf-8"))
    for chunk in script.get("hex") or []:
        out.write(bytes.fromhex(chunk))
    for line in script.get("lines") or []:
        out.write(line.encode("utf-8"))
    for value in script.get("progress") or []:
        out.write(("Writing flash: Complete: %d%%\r\n" % value).encode("ascii"))
    if script.get("random_bytes"):
        noise = random.Random(script.get("seed", 1))
        out.write(noise.randbytes(int(script["random_bytes"])))
    if script.get("long_line"):
        out.write(b"x" * int(script["long_line"]))
    finish(script)


def finish(script):
    if script.get("crash"):
        # A real crash, not an exit code, and no core file left behind.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        signal.signal(signal.SIGSEGV, signal.SIG_DFL)
        os.kill(os.getpid(), signal.SIGSEGV)
    if script.get("hang"):
        while True:
            time.sleep(3600)
    os._exit(int(script.get("exit", 0)))


def say(text, code):
    os.write(1, text.encode("utf-8"))
    os._exit(code)


def arpping(args):
    ip = args[-1] if args else ""
    script = load_env_script("ARPPING_SCRIPT")
    device = None
    if script is None:
        device = load_device(ip)
        if device is not None and device.get("arp") is not None:
            script = device["arp"]
    if script is not None:
        run_script(script)
    if device is not None and device.get("mac"):
        say("Reply " + ip + " " + device["mac"] + "\r\n", 0)
    say("No response from " + ip + "\r\n", 1)


def argument_after(args, flag):
    return args[args.index(flag) + 1] if flag in args[:-1] else ""


def argument_before(args, flag):
    index = args.index(flag) if flag in args else -1
    return args[index - 1] if index > 0 else ""


def eflash(args):
    ip = argument_after(args, "-i")
    device = load_device(ip)
    script = load_env_script("EFLASH_SCRIPT")
    if script is None and device is not None:
        script = device.get("flash")
    copy = script.get("copy") if script is not None else None
    if copy is True or (device is not None and copy is not False):
        payload = argument_before(args, "--verbose")
        try:
            os.makedirs(sim_dir(), exist_ok=True)
            shutil.copyfile(payload, os.path.join(sim_dir(), ip + ".received"))
        except OSError:
            say("ERROR: cannot read " + payload + "\r\n", 1)
    if script is not None:
        run_script(script)
    if device is None:
        say("ERROR: no device at " + ip + "\r\n", 1)
    run_script({"progress": list(range(0, 101, 10))})


def main():
    name = os.path.basename(sys.argv[0]).lower()
    if name.startswith("arpping"):
        log_call("arpping.exe")
        arpping(sys.argv[1:])
    elif name.startswith("eflash"):
        log_call("eflash.exe")
        eflash(sys.argv[1:])
    else:
        sys.stderr.write("standin: run me as arpping.exe or eflash.exe\n")
        sys.exit(2)


if __name__ == "__main__":
    main()
