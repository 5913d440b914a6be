#!/usr/bin/env python3
"""Checks burnlight.exe's application manifest, as read back from the exe.

  manifest.py MANIFEST.xml

Fails, naming each, on what is missing or wrong: an XML document whose
root is an assembly of manifest version 1.0; the execution level
asInvoker without UI access; the supported OS identifiers of Windows 7, 8,
8.1 and 10/11; long path awareness; and per-monitor DPI awareness (version
1) in both of Windows' elements for it, the awareness Qt 5.15 sets itself,
so that Qt's own request finds it set and says nothing.
"""

import sys
import xml.etree.ElementTree as ET

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPAT = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
# A manifest is a few kilobytes; anything larger is not one.
LIMIT = 64 * 1024


def q(namespace, name):
    return f"{{{namespace}}}{name}"


def problems(data):
    if not data:
        yield "burnlight.exe holds no application manifest (resource type 24, id 1)"
        return
    if len(data) > LIMIT:
        yield f"the manifest is larger than {LIMIT} bytes"
        return
    try:
        root = ET.fromstring(data)
    except ET.ParseError as error:
        yield f"the manifest is not XML: {error}"
        return
    if root.tag != q(ASM_V1, "assembly") or root.get("manifestVersion") != "1.0":
        yield "the root is not <assembly manifestVersion=\"1.0\"> of " + ASM_V1
        return
    levels = root.findall(f"{q(ASM_V3, 'trustInfo')}/{q(ASM_V3, 'security')}/"
                          f"{q(ASM_V3, 'requestedPrivileges')}/{q(ASM_V3, 'requestedExecutionLevel')}")
    if len(levels) != 1 or levels[0].get("level") != "asInvoker" or levels[0].get("uiAccess") != "false":
        yield "requestedExecutionLevel is not once level=\"asInvoker\" uiAccess=\"false\""
    ids = [e.get("Id", "").lower() for e in root.findall(
        f"{q(COMPAT, 'compatibility')}/{q(COMPAT, 'application')}/{q(COMPAT, 'supportedOS')}")]
    for guid, name in SUPPORTED_OS.items():
        if guid not in ids:
            yield f"supportedOS lacks {name} ({guid})"
    for guid in ids:
        if guid not in SUPPORTED_OS:
            yield f"supportedOS names an unknown Id {guid}"
    settings = root.findall(f"{q(ASM_V3, 'application')}/{q(ASM_V3, 'windowsSettings')}")
    if len(settings) != 1:
        yield "no single <application><windowsSettings>"
        return

    def setting(namespace, name, want):
        found = settings[0].findall(q(namespace, name))
        values = [(e.text or "").strip() for e in found]
        if values != [want]:
            yield f"{name} ({namespace}) is {values or 'missing'}, not {want}"

    yield from setting(SETTINGS_2016, "longPathAware", "true")
    yield from setting(SETTINGS_2005, "dpiAware", "true/pm")
    yield from setting(SETTINGS_2016, "dpiAwareness", "PerMonitor")


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        data = f.read(LIMIT + 1)
    found = list(problems(data))
    for problem in found:
        print("manifest: " + problem)
    if not found:
        print("manifest: asInvoker, Windows 7 to 11, long paths, per-monitor DPI aware")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
