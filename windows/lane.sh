#!/usr/bin/env bash
# The Windows lane of tools/test.sh. With the Qt kit for Windows in its cache
# folder: builds the package (windows/package.sh) and checks it as a
# Windows machine would (windows/check.sh), runs the cross-built suite
# under Wine (windows/suite.sh) and walks the whole workflow through
# the real window (tests/e2e/windows_walk.py). Without the kit it prints
# one line and succeeds: building the kit takes over half an hour, too long
# for every run (windows/kit.sh builds it).
# windows/lane.sh --install only installs the packages the lane needs (Wine,
# Xvfb, the X tools, zip): tools/test.sh does that before it enters a
# network namespace of its own, where the lane then runs without a network.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=windows/kit-path.sh
. "$root/windows/kit-path.sh"
# shellcheck source=windows/wine.sh
. "$root/windows/wine.sh"

if [ "${1:-}" = --install ]; then
    if kit_ready; then wine_lib_install; fi
    exit 0
fi

if ! kit_ready; then
    echo "Windows lane skipped: no Qt kit for Windows (windows/kit.sh builds it)"
    exit 0
fi

started=$(date +%s)
build="${BURNLIGHT_WINDOWS_BUILD:-$root/build-windows}"
echo "== Windows lane: package"
BURNLIGHT_WINDOWS_BUILD="$build" "$root/windows/package.sh"
# shellcheck source=/dev/null
. "$build/version.env"
zip="$build/$BURNLIGHT_PACKAGE.zip"
echo "== Windows lane: checks"
"$root/windows/check.sh" "$zip"
echo "== Windows lane: the suite under Wine"
"$root/windows/suite.sh"
echo "== Windows lane: the walk"
cmake --build "$build" --target standin -j"$(nproc)" >/dev/null
python3 "$root/tests/e2e/windows_walk.py" "$zip" "$build/devicesim/standin.exe" \
    "$build/walk-screenshots"
echo "== Windows lane passed in $(($(date +%s) - started)) s"
