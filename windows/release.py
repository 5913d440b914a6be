#!/usr/bin/env python3
"""Packs the Windows package reproducibly and compares two packs.

  release.py zip TOP NAME ZIP
      packs the folder TOP/NAME into ZIP: entries in byte order of their
      paths, every time SOURCE_DATE_EPOCH's (UTC), folders 755 and files 644,
      no owners, no extra fields. The same folder gives the same bytes
      whatever the user, umask, locale or time of day.
  release.py compare ZIP1 ZIP2
      says nothing and succeeds when both are the same bytes; otherwise
      names the first entry (in ZIP1's order) whose contents, time or
      permissions differ, or that only one holds, and fails.
"""

import os
import sys
import time
import zipfile

# Zip's DOS times cannot go before 1980.
EARLIEST = 315532800


def entry_time():
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    return time.gmtime(max(epoch, EARLIEST))[:6]


def pack(top, name, target):
    stamp = entry_time()
    paths = []
    for base, dirs, files in os.walk(os.path.join(top, name)):
        rel = os.path.relpath(base, top)
        paths.append(rel + "/")
        paths.extend(os.path.join(rel, f) for f in files)
    paths.sort(key=lambda p: p.encode())
    tmp = target + ".tmp"
    with zipfile.ZipFile(tmp, "w") as archive:
        for path in paths:
            info = zipfile.ZipInfo(path, stamp)
            info.create_system = 3
            if path.endswith("/"):
                info.external_attr = (0o40755 << 16) | 0x10
                archive.writestr(info, b"")
                continue
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(top, path), "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)
    os.replace(tmp, target)
    return 0


def compare(first, second):
    with open(first, "rb") as f1, open(second, "rb") as f2:
        if f1.read() == f2.read():
            return 0
    with zipfile.ZipFile(first) as a, zipfile.ZipFile(second) as b:
        theirs = {i.filename: i for i in b.infolist()}
        for info in a.infolist():
            other = theirs.pop(info.filename, None)
            if other is None:
                print(f"{info.filename}: only in {first}")
                return 1
            if a.read(info) != b.read(other):
                print(f"{info.filename}: contents differ")
                return 1
            if (info.date_time, info.external_attr) != (other.date_time, other.external_attr):
                print(f"{info.filename}: time or permissions differ")
                return 1
        if theirs:
            print(f"{sorted(theirs)[0]}: only in {second}")
            return 1
    print("the entries are the same, the zips' other bytes differ (order or compression)")
    return 1


def main(argv):
    if len(argv) == 5 and argv[1] == "zip":
        return pack(*argv[2:])
    if len(argv) == 4 and argv[1] == "compare":
        return compare(*argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
