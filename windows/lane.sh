#!/usr/bin/env bash
# The Windows lane of tools/test.sh. With the Qt kit for Windows in its cache
# folder: builds the package (windows/package.sh) and checks it as a
# Windows machine would (windows/check.sh), runs the cross-built suite
# under Wine (windows/suite.sh) and walks the whole workflow through
# the real window (tests/e2e/windows_walk.py). Without the kit it prints
# one line and succeeds: building the kit takes over half an hour, too long
# for every run (windows/kit.sh builds it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=windows/kit-path.sh
. "$root/windows/kit-path.sh"
# shellcheck source=windows/wine.sh
. "$root/windows/wine.sh"

if ! kit_ready; then
    echo "Windows lane skipped: no Qt kit for Windows (windows/kit.sh builds it)"
    exit 0
fi

started=$(date +%s)
build="${BURNLIGHT_WINDOWS_BUILD:-$root/build-windows}"
# Before anything is configured: the 32-bit side (Wine's and the compiler's)
# comes from the i386 architecture on a fresh machine.
wine_lib_install
echo "== Windows lane: package"
BURNLIGHT_WINDOWS_BUILD="$build" "$root/windows/package.sh"
echo "== Windows lane: checks"
"$root/windows/check.sh" "$build/burnlight-1.1-windows-x64.zip"
echo "== Windows lane: the suite under Wine"
"$root/windows/suite.sh"
echo "== Windows lane: the walk"
cmake --build "$build" --target standin vendortool32 -j"$(nproc)" >/dev/null
python3 "$root/tests/e2e/windows_walk.py" "$build/burnlight-1.1-windows-x64.zip" "$build/devicesim/standin.exe" \
    "$build/devicesim/vendortool32.exe" "$build/walk-screenshots"
echo "== Windows lane passed in $(($(date +%s) - started)) s"
