#!/usr/bin/env python3
"""Simulated network clock web server, for tests on loopback addresses only.

    python3 devicesim/device.py --host 127.0.0.2 --port 80 \
        --config CONFIG.json --state-dir DIR

Prints one line starting with "READY" once it listens. Every request is
appended to DIR/<host>-<port>.requests.jsonl before it is answered, and
DIR/<host>.json tells the MAC-lookup and flashing stand-ins about the device.

Config keys (all optional):
  family         "POE" | "WIFI" | "KV2600" | "DuvOduzur" | "unknown"  (POE)
  revision       "A" | "B"                                            (B)
  revision_text  "Firmware Version" | "Firmware Version B" | "TIVA"
                 (default: from revision)
  title          "Kairo Val Configuration" | "Time Server Configuration" |
                 "Kairoval Configuration" | "" (no known title)
  password       web password                                   ("quorvane")
  legacy         also accept "Basic <password>" on settings.html    (false)
  update         update page body, or null for no update page       (null)
  mac            MAC address served by mac.html        ("00:1A:2B:3C:4D:5E")
  pages          {path: {"status": N, "body": text, "headers": {..},
                 "auth": bool}} replaces the device's own answer for that
                 path; with "auth" true only for requests the device would
                 accept (others get the usual 401)
  faults         {path or "*": fault}; fault is a mode name or an object
                 {"mode": name, ...} or {"status": N}. Modes:
                   silent    read the request, never answer, keep the socket
                             until the client closes it
                   starting  as silent until the device is up (the file
                             DIR/<host>-<port>.up exists: the test brings it
                             up), then its own answer; a request held while
                             starting is never answered
                   endless   status 200 and the page, over and over, for as
                             long as the client reads, at most "rate" bytes
                             a second (no limit)
                   slow      send one byte every "interval" seconds (1)
                   delay     answer normally after "seconds" seconds (1)
                   reset     close the connection with an RST
                   large     the page padded to "size" bytes (4 MiB)
                   binary    "size" pseudo-random bytes from "seed" (1), NUL first (8192)
                   redirect  "status" (302; 301, 303, 307, 308 alike) to
                             "location" ("/index.html"), which may name
                             another address or port
                 Any fault object may also carry "delay" (seconds before
                 answering), "keep_alive" (true: answer as HTTP/1.1 and keep
                 the connection open for the next request) and "repeat_after"
                 (seconds: then the same answer once more, unasked, on the
                 same connection, as a device with a stale send buffer does).
                 With "auth" true a fault applies only to requests the
                 device would accept; the others get its own answer.
  arp, flash     opaque, copied into DIR/<host>.json for the stand-ins

DIR/<host>-<port>.connections.json holds, rewritten at every change, the
connections open now ("open"), the most open at once ("peak"), all accepted
("accepted"), and the endless answers the client ended ("streams_ended")
with the bytes they sent ("streamed").
"""

import argparse
import hashlib
import ipaddress
import json
import os
import random
import select
import signal
import socket
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

PROTECTED = (
    "/var/www/settings.html",
    "/var/www/version.html",
    "/var/www/mac.html",
    "/var/www/update.html",
)

REASONS = {
    200: "OK",
    301: "Moved Permanently",
    302: "Found",
    303: "See Other",
    307: "Temporary Redirect",
    308: "Permanent Redirect",
    401: "Unauthorized",
    404: "Not Found",
    405: "Method Not Allowed",
    500: "Internal Server Error",
}

FAMILIES = ("POE", "WIFI", "KV2600", "DuvOduzur", "unknown")
KNOWN_TITLES = ("Kairo Val Configuration", "Time Server Configuration", "Kairoval Configuration")


def html(title, body):
    return (
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>%s</title>\n</head>\n<body>\n%s\n</body>\n</html>\n" % (title, body)
    )


def field(label, name, value):
    return '<tr><td>%s</td><td><input name="%s" value="%s"></td></tr>' % (label, name, value)


# Each family is recognised by a few words on its settings page; the other
# families' words must never appear on it.
def settings_page(family):
    common = [
        field("IP Address", "ip", "192.168.1.50"),
        field("Subnet Mask", "mask", "255.255.255.0"),
        field("Gateway", "gw", "192.168.1.1"),
    ]
    if family == "POE":
        rows = common + [
            field("Primary NTP Server", "ntp1", "192.168.1.10"),
            field("Secondary NTP Server", "ntp2", "192.168.1.11"),
            field("Time Zone", "tz", "UTC+01:00"),
        ]
        heading = "Network Clock Settings"
    elif family == "WIFI":
        rows = common + [
            field("SSID", "ssid", "ClockNet"),
            field("Passphrase", "psk", ""),
            field("Primary NTP Server", "ntp1", "192.168.1.10"),
        ]
        heading = "Wireless Clock Settings"
    elif family == "KV2600":
        rows = common + [
            '<tr><td>Signal Strength</td><td>-61 dBm</td></tr>',
            field("Display Brightness", "bright", "7"),
        ]
        heading = "Receiver Settings"
    elif family == "DuvOduzur":
        rows = common + [
            field("Primary NTP Server", "ntp1", "192.168.1.10"),
            field("Zone Count", "zones", "4"),
        ]
        heading = "DuvOduzur Controller Settings"
    else:
        rows = common + [field("Host Name", "host", "device")]
        heading = "Device Settings"
    body = '<h1>%s</h1>\n<form method="post">\n<table>\n%s\n</table>\n<input type="submit" value="Save">\n</form>' % (
        heading,
        "\n".join(rows),
    )
    return html("Settings", body)


def version_page(revision_text):
    if revision_text == "TIVA":
        line = "<p>Processor: TIVA TM4C1294</p>\n<p>Software Release 3.2.1</p>"
    elif revision_text == "Firmware Version B":
        line = "<p>Firmware Version B 3.2.1</p>"
    elif revision_text == "Firmware Version":
        line = "<p>Firmware Version 2.4</p>"
    else:
        line = "<p>%s</p>" % revision_text
    return html("Version", "<h1>About</h1>\n" + line + "\n<p>Build 2019-04-17</p>")


def index_page(title):
    heading = title if title else "Network Device"
    links = "\n".join(
        '<li><a href="%s">%s</a></li>' % (path, label)
        for path, label in (
            ("/var/www/settings.html", "Settings"),
            ("/var/www/version.html", "About"),
            ("/var/www/mac.html", "Hardware Address"),
            ("/var/www/update.html", "Maintenance"),
        )
    )
    return html(heading, "<h1>%s</h1>\n<ul>\n%s\n</ul>" % (heading, links))


UNAUTHORIZED_BODY = html("401", "<h1>401</h1>\n<p>Access denied.</p>")


def error_body(status):
    return html(str(status), "<h1>%d %s</h1>" % (status, REASONS.get(status, "Error")))


class Device:
    def __init__(self, config):
        self.family = config.get("family") or "POE"
        if self.family not in FAMILIES:
            raise ValueError("unknown family %r" % self.family)
        self.revision = config.get("revision") or "B"
        text = config.get("revision_text")
        if text is None:
            text = "Firmware Version" if self.revision == "A" else "Firmware Version B"
        self.revision_text = text
        self.title = config.get("title", KNOWN_TITLES[0])
        if self.title is None:
            self.title = KNOWN_TITLES[0]
        self.password = config.get("password", "quorvane")
        self.legacy = bool(config.get("legacy", False))
        self.update = config.get("update")
        self.mac = config.get("mac") or "00:1A:2B:3C:4D:5E"
        self.pages = config.get("pages") or {}
        self.faults = config.get("faults") or {}
        self.arp = config.get("arp")
        self.flash = config.get("flash")
        self.digest = hashlib.md5(self.password.encode("utf-8")).hexdigest()

    def fault_for(self, path, headers):
        fault = self.faults.get(path, self.faults.get("*"))
        if fault is None:
            return {}
        if isinstance(fault, str):
            return {"mode": fault}
        if fault.get("auth") and not self.authorized(path, headers.get("Authorization")):
            return {}
        return dict(fault)

    def authorized(self, path, header):
        if header == "Basic " + self.digest:
            return True
        return self.legacy and path == "/var/www/settings.html" and header == "Basic " + self.password

    def answer(self, method, path, headers):
        """The device's own answer: (status, content type, body bytes, extra headers)."""
        page = self.pages.get(path)
        if page is not None and not (page.get("auth") and not self.authorized(path, headers.get("Authorization"))):
            body = page.get("body", "")
            return (int(page.get("status", 200)), "text/html", body.encode("utf-8"), dict(page.get("headers") or {}))

        if method == "POST":
            if path == "/etc/update_code":
                return 200, "text/plain", b"OK", {}
            return 405, "text/html", error_body(405).encode(), {}

        if path == "/index.html" or path == "/":
            return 200, "text/html", index_page(self.title).encode("utf-8"), {}
        if path not in PROTECTED:
            return 404, "text/html", error_body(404).encode(), {}
        if not self.authorized(path, headers.get("Authorization")):
            return 401, "text/html", UNAUTHORIZED_BODY.encode(), {"WWW-Authenticate": 'Basic realm="device"'}

        if path == "/var/www/settings.html":
            return 200, "text/html", settings_page(self.family).encode("utf-8"), {}
        if path == "/var/www/version.html":
            return 200, "text/html", version_page(self.revision_text).encode("utf-8"), {}
        if path == "/var/www/mac.html":
            return 200, "text/plain", self.mac.encode("utf-8"), {}
        # update.html
        if self.update is None:
            return 404, "text/html", error_body(404).encode(), {}
        return 200, "text/plain", str(self.update).encode("utf-8"), {}


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, address, device, state_dir):
        self.device = device
        self.state_dir = state_dir
        self.log_path = os.path.join(state_dir, "%s-%d.requests.jsonl" % address)
        self.log_lock = threading.Lock()
        self.stopping = threading.Event()
        self.reset_lock = threading.Lock()
        self.reset_requests = set()
        self.up_path = os.path.join(state_dir, "%s-%d.up" % address)
        self.connections_path = os.path.join(state_dir, "%s-%d.connections.json" % address)
        self.connections = {"open": 0, "peak": 0, "accepted": 0, "streams_ended": 0, "streamed": 0}
        self.connections_lock = threading.Lock()
        super().__init__(address, Handler)
        self.count_connections()

    def is_up(self):
        return os.path.exists(self.up_path)

    def count_connections(self, **changes):
        with self.connections_lock:
            for name, change in changes.items():
                self.connections[name] += change
            counts = self.connections
            counts["peak"] = max(counts["peak"], counts["open"])
            partial = self.connections_path + ".new"
            with open(partial, "w", encoding="utf-8") as f:
                json.dump(counts, f)
            os.replace(partial, self.connections_path)

    def process_request(self, request, client_address):
        self.count_connections(open=1, accepted=1)
        super().process_request(request, client_address)

    def record(self, entry):
        line = json.dumps(entry, ensure_ascii=False) + "\n"
        with self.log_lock:
            with open(self.log_path, "a", encoding="utf-8") as log:
                log.write(line)
                log.flush()

    def shutdown_request(self, request):
        # A graceful shutdown would send FIN first; a reset must be abrupt.
        with self.reset_lock:
            abrupt = request in self.reset_requests
            self.reset_requests.discard(request)
        if abrupt:
            self.close_request(request)
        else:
            super().shutdown_request(request)
        self.count_connections(open=-1)


class Handler(BaseHTTPRequestHandler):
    server_version = "KVhttpd/1.2"
    sys_version = ""

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PUT(self):
        self.handle_any("PUT")

    def do_HEAD(self):
        self.handle_any("HEAD")

    def handle_any(self, method):
        parts = urlsplit(self.path)
        path = parts.path
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""

        if method == "GET" and path == "/__sim/received":
            self.sim_received()
            return

        self.server.record(
            {
                "method": method,
                "path": path,
                "query": parts.query,
                "headers": {name: value for name, value in self.headers.items()},
                "body": body.decode("utf-8", errors="replace"),
            }
        )

        device = self.server.device
        fault = device.fault_for(path, self.headers)
        mode = fault.get("mode")

        if mode == "silent" or (mode == "starting" and not self.server.is_up()):
            self.close_connection = True
            self.hold()
            return
        if mode == "starting":
            # Up now: its own answer, after any "delay" the fault names.
            fault = dict(fault)
            del fault["mode"]
            mode = None
        if mode == "reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            with self.server.reset_lock:
                self.server.reset_requests.add(self.connection)
            self.close_connection = True
            return

        status, ctype, payload, extra = device.answer(method, path, self.headers)
        if "status" in fault:
            status = int(fault["status"])
            ctype, payload, extra = "text/html", error_body(status).encode(), {}
        if mode == "large":
            size = int(fault.get("size", 4 * 1024 * 1024))
            filler = size - len(payload) - len(b"<!--\n-->\n")
            if filler > 0:
                payload += b"<!--" + b"." * filler + b"\n-->\n"
        elif mode == "binary":
            size = int(fault.get("size", 8192))
            # Seeded, so that a failing run sees the same bytes again.
            noise = random.Random(fault.get("seed", 1))
            payload = b"\x00" + noise.randbytes(max(size - 1, 0))
            ctype = "application/octet-stream"
        elif mode == "redirect":
            status = int(fault.get("status", 302))
            ctype, payload = "text/html", error_body(status).encode()
            extra = {"Location": fault.get("location", "/index.html")}

        delay = float(fault.get("seconds", 1)) if mode == "delay" else float(fault.get("delay", 0))
        if delay > 0 and self.server.stopping.wait(delay):
            return

        keep_alive = bool(fault.get("keep_alive"))
        head = ["HTTP/%s %d %s" % ("1.1" if keep_alive else "1.0", status, REASONS.get(status, "Status"))]
        head.append("Server: %s" % self.server_version)
        head.append("Content-Type: %s" % ctype)
        head.append("Content-Length: %d" % len(payload))
        if not keep_alive:
            head.append("Connection: close")
        for name, value in extra.items():
            head.append("%s: %s" % (name, value))
        data = ("\r\n".join(head) + "\r\n\r\n").encode("latin-1")
        if method != "HEAD":
            data += payload

        self.close_connection = not keep_alive
        if mode == "endless":
            self.stream(payload, float(fault.get("rate", 0)))
            return
        try:
            if mode == "slow":
                interval = float(fault.get("interval", 1))
                for i in range(len(data)):
                    self.wfile.write(data[i : i + 1])
                    if self.server.stopping.wait(interval):
                        return
            else:
                self.wfile.write(data)
            if "repeat_after" in fault and not self.server.stopping.wait(float(fault["repeat_after"])):
                self.wfile.write(data)
        except OSError:
            pass

    def hold(self):
        # Never answers; the connection stays open until the client closes
        # it (or the device stops), so that the count of open connections is
        # what the client keeps open.
        while not self.server.stopping.is_set():
            readable, _, _ = select.select([self.connection], [], [], 0.2)
            if readable:
                try:
                    if not self.connection.recv(65536):
                        return
                except OSError:
                    return

    def stream(self, page, rate):
        # A server stuck in its send loop: the head once, then the page again
        # and again, with neither a length nor an end.
        head = "HTTP/1.0 200 OK\r\nServer: %s\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" % (
            self.server_version)
        chunk = page * max(1, 65536 // max(len(page), 1))
        sent = 0
        began = time.monotonic()
        try:
            self.wfile.write(head.encode("latin-1"))
            while not self.server.stopping.is_set():
                self.wfile.write(chunk)
                sent += len(chunk)
                if rate > 0:
                    ahead = sent / rate - (time.monotonic() - began)
                    if ahead > 0 and self.server.stopping.wait(ahead):
                        break
        except OSError:
            pass
        self.close_connection = True
        self.server.count_connections(streams_ended=1, streamed=sent)

    def sim_received(self):
        host = self.server.server_address[0]
        try:
            with open(os.path.join(self.server.state_dir, host + ".received"), "rb") as f:
                data = f.read()
            status = 200
        except OSError:
            data, status = b"", 404
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def die_with_parent():
    # A test runner that crashes must not leave devices listening.
    try:
        import ctypes

        libc = ctypes.CDLL(None, use_errno=True)
        PR_SET_PDEATHSIG = 1
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    except Exception:
        pass


def main():
    parser = argparse.ArgumentParser(description="Simulated network clock")
    parser.add_argument("--host", required=True)
    parser.add_argument("--port", type=int, default=80)
    parser.add_argument("--config")
    parser.add_argument("--state-dir", required=True)
    args = parser.parse_args()

    try:
        address = ipaddress.ip_address(args.host)
    except ValueError:
        address = None
    if address is None or address.version != 4 or address not in ipaddress.ip_network("127.0.0.0/8"):
        print("refusing host %s: only 127.0.0.0/8 is allowed" % args.host, file=sys.stderr)
        return 2

    config = {}
    if args.config:
        with open(args.config, encoding="utf-8") as f:
            text = f.read().strip()
        if text:
            config = json.loads(text)
    device = Device(config)

    os.makedirs(args.state_dir, exist_ok=True)
    server = Server((args.host, args.port), device, args.state_dir)

    with open(os.path.join(args.state_dir, args.host + ".json"), "w", encoding="utf-8") as f:
        json.dump({"mac": device.mac, "arp": device.arp, "flash": device.flash}, f)

    def stop(signum, frame):
        # The parent's terminate() and its death both send a signal; a second
        # one must not interrupt the shutdown the first one began.
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    die_with_parent()

    print("READY %s:%d" % (args.host, args.port), flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.stopping.set()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
