#!/usr/bin/env python3
"""Tells whether a 320 x 550 window capture shows Burnlight's panel drawn:
the grey IP and MAC bars and the action button with white captions on
them, and a logo drawn on the white logo strip. Reads the capture
through ImageMagick's convert, as a binary PPM.

  panel-drawn.py CAPTURE.png   exit 0 when drawn, 1 otherwise (says why)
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
    width, height, pixel = read_ppm(path)
    if (width, height) != (320, 550):
        print(f"capture is {width}x{height}, not 320x550")
        return 1
    # Bars: IP 70-130, MAC 130-190, action button 490-550; captions centred.
    for name, top in (("IP bar", 70), ("MAC bar", 130), ("action button", 490)):
        rows = range(top + 3, top + 57)
        grey = sum(pixel(x, y) == GREY for y in rows for x in range(0, 320, 4))
        white = sum(pixel(x, y) == WHITE for y in rows for x in range(320))
        if grey < 0.6 * len(rows) * 80 or white < 20:
            print(f"{name}: {grey} grey samples, {white} white caption pixels")
            return 1
    # The strip is white; the logo is whatever is not.
    logo = sum(pixel(x, y) not in (WHITE, BACKGROUND) for y in range(0, 70) for x in range(320))
    if logo < 300:
        print(f"logo strip: only {logo} pixels of the logo")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
