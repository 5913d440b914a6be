#!/usr/bin/env python3
"""Follows the DLL imports of Windows executables as the Windows loader would.

  windows-deps.py deploy FOLDER SEARCHDIR...
      copies into FOLDER every DLL that an .exe or .dll under FOLDER imports,
      directly or through another DLL, found in the SEARCHDIRs (the Qt kit's
      bin folder, the MinGW runtime); fails on a DLL found nowhere.
  windows-deps.py check FOLDER
      fails, naming it, on any imported DLL that is neither in FOLDER (beside
      burnlight.exe) nor a Windows system DLL.

Imports are read with x86_64-w64-mingw32-objdump -p.
"""

import os
import shutil
import subprocess
import sys

# DLLs that every supported Windows (10 and later) ships in System32. A DLL
# not named here must travel with the program.
SYSTEM_DLLS = {
    name.lower()
    for name in """
    advapi32.dll authz.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll
    d2d1.dll d3d11.dll d3d9.dll dbghelp.dll dnsapi.dll dwmapi.dll dwrite.dll
    dxgi.dll gdi32.dll glu32.dll imm32.dll iphlpapi.dll kernel32.dll mpr.dll
    msvcrt.dll ncrypt.dll netapi32.dll ntdll.dll ole32.dll oleaut32.dll
    opengl32.dll psapi.dll rpcrt4.dll secur32.dll setupapi.dll shcore.dll
    shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll
    winmm.dll winspool.drv ws2_32.dll wtsapi32.dll
    """.split()
}


def imports(path):
    out = subprocess.run(
        ["x86_64-w64-mingw32-objdump", "-p", path],
        check=True, capture_output=True, text=True,
    ).stdout
    return [line.split("DLL Name:", 1)[1].strip()
            for line in out.splitlines() if "DLL Name:" in line]


def is_system(name):
    lower = name.lower()
    return lower in SYSTEM_DLLS or lower.startswith(("api-ms-win-", "ext-ms-"))


def binaries(folder):
    for base, _dirs, files in os.walk(folder):
        for f in sorted(files):
            if f.lower().endswith((".exe", ".dll")):
                yield os.path.join(base, f)


def present(folder):
    return {f.lower() for f in os.listdir(folder)}


def deploy(folder, search):
    todo = list(binaries(folder))
    seen = set()
    missing = []
    while todo:
        path = todo.pop()
        for name in imports(path):
            lower = name.lower()
            if is_system(name) or lower in seen:
                continue
            seen.add(lower)
            if lower in present(folder):
                continue
            source = next((os.path.join(d, f) for d in search if os.path.isdir(d)
                           for f in os.listdir(d) if f.lower() == lower), None)
            if source is None:
                missing.append(f"{name} (imported by {os.path.relpath(path, folder)})")
                continue
            target = os.path.join(folder, os.path.basename(source))
            shutil.copy2(source, target)
            todo.append(target)
    if missing:
        print("DLLs found nowhere: " + ", ".join(missing), file=sys.stderr)
        return 1
    return 0


def check(folder):
    beside = present(folder)
    failures = []
    count = 0
    for path in binaries(folder):
        count += 1
        for name in imports(path):
            if not is_system(name) and name.lower() not in beside:
                failures.append(f"{os.path.relpath(path, folder)} needs {name}, which is not in the package")
    for failure in failures:
        print("missing DLL: " + failure, file=sys.stderr)
    if not failures:
        print(f"deployment: every DLL that {count} executables and libraries import is in the package or in Windows")
    return 1 if failures else 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "deploy":
        return deploy(argv[2], argv[3:])
    if len(argv) == 3 and argv[1] == "check":
        return check(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
