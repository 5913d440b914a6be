#!/usr/bin/env bash
# Cross-builds the QtTest and Qt Quick Test suites with the Qt kit for
# Windows and runs them through CTest under Wine (the toolchain file makes
# windows/wine-run.sh CTest's emulator), in a fresh Wine prefix, talking to
# simulated devices on loopback. The devices are Linux processes, which a
# Windows program under Wine can neither start nor end, so the tests ask
# devicesim/manager.py for them. Tests that cannot run on Windows are listed,
# with their reasons, in tests/exclusions.cmake.
# The Wine is the one windows/wine.sh chooses (BURNLIGHT_WINE=8 or 10).
# BURNLIGHT_WINDOWS_TESTS_BUILD overrides the build folder; extra arguments
# go to ctest (e.g. -R arp); --build-only stops after the build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=windows/kit-path.sh
. "$root/windows/kit-path.sh"
# shellcheck source=windows/wine.sh
. "$root/windows/wine.sh"
build="${BURNLIGHT_WINDOWS_TESTS_BUILD:-$root/build-windows-tests}"

say() { printf '[windows-tests] %s\n' "$*"; }

if ! kit_ready; then
    say "no Qt kit for Windows in $kit (windows/kit.sh makes it)"
    exit 1
fi
wine_lib_install

say "cross-building the test suite in $build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/windows/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" >"$build/build.log" 2>&1 || { tail -30 "$build/build.log"; exit 1; }
[ "${1:-}" = --build-only ] && exit 0

end_wine() { WINEPREFIX="$build/wineprefix" wineserver -k 2>/dev/null || true; }
lib_on_exit end_wine

say "making a fresh Wine prefix for $WINE_LIB_NAME ($(wine --version))"
wine_lib_fresh_prefix "$build/wineprefix"

wine_lib_serve_devices "$build/manager.log"

say "running the suite under Wine"
cd "$build"
ctest --output-on-failure --timeout 900 -j"$(nproc)" "$@"
