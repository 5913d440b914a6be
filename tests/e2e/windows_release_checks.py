#!/usr/bin/env python3
"""The release checks catch what they are for: each row spoils a copy of the
Windows package in one way and expects the check that guards it to fail,
naming what it found; the package as built passes them all.

  windows_release_checks.py ZIP SCHEMA_DIR

ZIP is windows/package.sh's zip, SCHEMA_DIR windows/bom-schema.sh's folder.
Run with Debian's python3 (python3-jsonschema).
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RELEASE = os.path.join(ROOT, "windows", "release.py")
BOM = os.path.join(ROOT, "windows", "bom.py")
MANIFEST = os.path.join(ROOT, "windows", "manifest.py")
ZIP, SCHEMA = None, None


def run(*argv):
    done = subprocess.run([sys.executable, *argv], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


def respin(source, target, change):
    """Copies the zip entry by entry; change(info, data) returns the new
    (info, data), or None to leave the entry out."""
    with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, "w") as new:
        for info in old.infolist():
            changed = change(info, old.read(info))
            if changed is not None:
                new.writestr(*changed)


def top():
    with zipfile.ZipFile(ZIP) as archive:
        return archive.namelist()[0].split("/")[0] + "/"


class ReleaseChecks(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.top = top()

    def tearDown(self):
        self.tmp.cleanup()

    def spoiled(self, change):
        path = os.path.join(self.tmp.name, "spoiled.zip")
        respin(ZIP, path, change)
        return path

    def test_compare_data(self):
        exe = self.top + "burnlight.exe"
        qt = self.top + "Qt5Core.dll"

        def flip(info, data):
            return (info, data[:100] + bytes([data[100] ^ 1]) + data[101:]) if info.filename == exe else (info, data)

        def later(info, data):
            if info.filename == qt:
                info.date_time = (2001, 1, 1, 0, 0, 0)
            return info, data

        def drop(info, data):
            return None if info.filename == qt else (info, data)

        rows = [("same zip", lambda i, d: (i, d), 0, ""),
                ("a byte of the program", flip, 1, "burnlight.exe: contents differ"),
                ("an entry's time", later, 1, "Qt5Core.dll: time or permissions differ"),
                ("an entry left out", drop, 1, "Qt5Core.dll: only in")]
        for name, change, status, says in rows:
            with self.subTest(name):
                if name == "same zip":
                    other = os.path.join(self.tmp.name, "copy.zip")
                    with open(ZIP, "rb") as f, open(other, "wb") as g:
                        g.write(f.read())
                else:
                    other = self.spoiled(change)
                code, out = run(RELEASE, "compare", other if status else ZIP, ZIP if status else other)
                self.assertEqual(code, status, out)
                self.assertIn(says, out)

    def test_bill_data(self):
        bill = self.top + "burnlight.cdx.json"
        plugin = self.top + "plugins/imageformats/qgif.dll"

        def edit_bill(edit):
            def change(info, data):
                if info.filename != bill:
                    return info, data
                doc = json.loads(data)
                edit(doc)
                return info, json.dumps(doc).encode()
            return change

        def unlist_plugin(doc):
            qtbase = next(c for c in doc["components"] if c["bom-ref"] == "qtbase")
            qtbase["components"] = [c for c in qtbase["components"] if c["name"] != "plugins/imageformats/qgif.dll"]

        rows = [
            ("as built", lambda i, d: (i, d), 0, "every .exe and .dll listed"),
            ("a plugin in the zip, not in the bill", edit_bill(unlist_plugin), 1,
             "plugins/imageformats/qgif.dll is in the zip, not in the bill"),
            ("a listed plugin not in the zip", lambda i, d: None if i.filename == plugin else (i, d), 1,
             "plugins/imageformats/qgif.dll is in the bill, not in the zip"),
            ("a DLL nobody lists", lambda i, d: (i, d) if i.filename != plugin else
             (zipfile.ZipInfo(self.top + "extra.dll"), d), 1, "extra.dll is in the zip, not in the bill"),
            ("a listed file with other bytes",
             lambda i, d: (i, d + b"\0") if i.filename == plugin else (i, d), 1,
             "qgif.dll in the zip is not the file the bill names"),
            ("a bill of another format", edit_bill(lambda doc: doc.update(bomFormat="SPDX")), 1,
             "is not valid CycloneDX 1.6 at bomFormat"),
            ("a bill of another version", edit_bill(lambda doc: doc.update(specVersion="1.5")), 1,
             "is CycloneDX 1.5, not 1.6"),
            ("a licence that is no expression", edit_bill(lambda doc: doc["components"][0].update(licenses="LGPL")), 1,
             "is not valid CycloneDX 1.6"),
            ("no THIRD-PARTY.txt", lambda i, d: None if i.filename.endswith("THIRD-PARTY.txt") else (i, d), 1,
             "holds no " + self.top + "THIRD-PARTY.txt"),
        ]
        for name, change, status, says in rows:
            with self.subTest(name):
                code, out = run(BOM, "check", self.spoiled(change), SCHEMA)
                self.assertEqual(code, status, out)
                self.assertIn(says, out)

    def test_manifest_data(self):
        with zipfile.ZipFile(ZIP) as archive:
            exe = os.path.join(self.tmp.name, "burnlight.exe")
            with open(exe, "wb") as f:
                f.write(archive.read(self.top + "burnlight.exe"))
        manifest = subprocess.run(["wrestool", "-x", "--raw", "--type=24", "--name=1", exe],
                                  check=True, capture_output=True, timeout=60).stdout.decode()
        rows = [
            ("as built", manifest, 0, "per-monitor DPI aware"),
            ("none", "", 1, "holds no application manifest"),
            ("not XML", manifest[:200], 1, "not XML"),
            ("administrator", manifest.replace('"asInvoker"', '"requireAdministrator"'), 1,
             "requestedExecutionLevel"),
            ("no Windows 7", manifest.replace("35138b9a-5d96-4fbd-8e2d-a2440225f93a", "00000000-0000-0000-0000-000000000000"),
             1, "lacks Windows 7"),
            ("short paths", manifest.replace(">true</longPathAware>", ">false</longPathAware>"), 1, "longPathAware"),
            ("per monitor v2, which Qt 5.15 does not ask for",
             manifest.replace(">PerMonitor</dpiAwareness>", ">PerMonitorV2</dpiAwareness>"), 1, "dpiAwareness"),
            ("system aware", manifest.replace(">true/pm</dpiAware>", ">true</dpiAware>"), 1, "dpiAware"),
        ]
        for name, text, status, says in rows:
            with self.subTest(name):
                path = os.path.join(self.tmp.name, "manifest.xml")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                code, out = run(MANIFEST, path)
                self.assertEqual(code, status, out)
                self.assertIn(says, out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    ZIP, SCHEMA = os.path.realpath(sys.argv[1]), sys.argv[2]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
