#!/usr/bin/env python3
"""Tells whether a window capture shows Burnlight's panel drawn, at 320 x 550
or scaled by a whole factor (640 x 1100 at 200 % display scaling):
the grey IP and MAC bars and the action button with white captions on
them, and a logo drawn on the white logo strip. Reads the capture
through ImageMagick's convert, as a binary PPM.

  panel_drawn.py CAPTURE.png   exit 0 when drawn, 1 otherwise (says why)
"""

import subprocess
import sys

GREY = (0x99, 0x99, 0x99)
WHITE = (0xFF, 0xFF, 0xFF)
BACKGROUND = (0xD6, 0xD6, 0xD6)


def read_ppm(path):
    data = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:]
    return width, height, lambda x, y: tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3])


def main(path):
    width, height, raw = read_ppm(path)
    scale = width // 320
    if scale < 1 or (width, height) != (320 * scale, 550 * scale):
        print(f"capture is {width}x{height}, not 320x550 or a whole multiple of it")
        return 1

    # Bars: IP 70-130, MAC 130-190, action button 490-550; captions centred.
    for name, top in (("IP bar", 70), ("MAC bar", 130), ("action button", 490)):
        rows = range((top + 3) * scale, (top + 57) * scale)
        grey = sum(raw(x, y) == GREY for y in rows for x in range(0, width, 4))
        white = sum(raw(x, y) == WHITE for y in rows for x in range(width))
        if grey < 0.6 * len(rows) * width / 4 or white < 20 * scale:
            print(f"{name}: {grey} grey samples, {white} white caption pixels")
            return 1
    # The strip is white; the logo is whatever is not.
    logo = sum(raw(x, y) not in (WHITE, BACKGROUND) for y in range(0, 70 * scale) for x in range(width))
    if logo < 300 * scale * scale:
        print(f"logo strip: only {logo} pixels of the logo")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
