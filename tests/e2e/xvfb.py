"""Starts a virtual X display for the end-to-end tests: Xvfb picks a free
display number itself (-displayfd) and reports it once it takes clients, so
that tests running side by side never race for a number.

    process, display = xvfb.start("1920x1200x24")
"""

import os
import select
import subprocess
import time


def start(screen, timeout=30):
    """Returns the Xvfb process and its display name (":N")."""
    read_end, write_end = os.pipe()
    # -noreset: what a client leaves on the root window (the accessibility
    # bus address, say) must outlive that client.
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp", "-screen", "0", screen],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + timeout
    while not number.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
            break
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        process.kill()
        process.wait()
        raise RuntimeError("Xvfb did not report a display")
    return process, ":" + number.decode().strip()
