#!/usr/bin/env python3
"""Starts and stops simulated devices for test programs that cannot start a
Linux process themselves: the Windows build of the test suite under Wine.

    python3 devicesim/manager.py --listen 127.0.0.1:PORT [--wineprefix DIR]

Listens on a loopback address only. Each request is one JSON line, answered
by one line:
    {"start": {"host": H, "port": P, "config": PATH, "state_dir": DIR}}
        -> "READY H:P" once the device listens, or "FAILED <why>"
    {"stop": {"host": H, "port": P}}   -> "OK"
Paths may be Windows paths: a drive letter is looked up among the drives of
the Wine prefix ("Z:\\tmp\\x" is /tmp/x in a usual prefix).
A device whose client connection closes is stopped with it, so a test that
dies leaves no device behind. Prints "READY" once it listens.
"""

import argparse
import ipaddress
import json
import os
import socketserver
import subprocess
import sys

DEVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "device.py")


WINEPREFIX = None


def unix_path(path):
    path = path.replace("\\", "/")
    if len(path) > 2 and path[1] == ":" and path[0].isalpha() and WINEPREFIX:
        drive = os.path.realpath(os.path.join(WINEPREFIX, "dosdevices", path[0].lower() + ":"))
        path = drive + "/" + path[2:].lstrip("/")
    return path


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        devices = {}
        try:
            for raw in self.rfile:
                try:
                    request = json.loads(raw)
                    answer = self.serve(request, devices)
                except (ValueError, KeyError, TypeError) as error:
                    answer = "FAILED %s" % error
                self.wfile.write((answer + "\n").encode())
                self.wfile.flush()
        finally:
            for device in devices.values():
                stop(device)

    def serve(self, request, devices):
        if "start" in request:
            start = request["start"]
            host, port = start["host"], int(start["port"])
            if not ipaddress.IPv4Address(host).is_loopback:
                return "FAILED not a loopback address"
            key = (host, port)
            if key in devices:
                stop(devices.pop(key))
            device = subprocess.Popen(
                [sys.executable, DEVICE, "--host", host, "--port", str(port),
                 "--config", unix_path(start["config"]),
                 "--state-dir", unix_path(start["state_dir"])],
                stdout=subprocess.PIPE, text=True)
            banner = device.stdout.readline()
            if not banner.startswith("READY"):
                stop(device)
                return "FAILED " + banner.strip()
            devices[key] = device
            return banner.strip()
        if "stop" in request:
            key = (request["stop"]["host"], int(request["stop"]["port"]))
            if key in devices:
                stop(devices.pop(key))
            return "OK"
        return "FAILED unknown request"


def stop(device):
    device.terminate()
    try:
        device.wait(10)
    except subprocess.TimeoutExpired:
        device.kill()
        device.wait()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--listen", required=True, help="127.x.y.z:port")
    parser.add_argument("--wineprefix", help="the Wine prefix whose drives Windows paths name")
    args = parser.parse_args()
    global WINEPREFIX
    WINEPREFIX = args.wineprefix
    host, port = args.listen.rsplit(":", 1)
    if not ipaddress.IPv4Address(host).is_loopback:
        sys.exit("manager: listen on a loopback address only")
    with Server((host, int(port)), Handler) as server:
        print("READY", flush=True)
        # Runs until the lane ends it; the devices follow their parent.
        server.serve_forever()


if __name__ == "__main__":
    main()
