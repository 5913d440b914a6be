#!/usr/bin/env bash
# The Windows lane of tools/test.sh: gets the Qt kit for Windows (its cache
# folder, else unpacked in seconds from the kit archive in shared/third_party
# by windows/kit.sh), installs what a fresh Debian 12 machine lacks (MinGW-w64
# for x64 and x86, Wine, Xvfb), builds the package (windows/package.sh) and
# checks it as a Windows machine would (windows/check.sh), builds it again
# in another folder, later, under another umask, time zone and locale, and
# fails naming the first file that differs (windows/release.py compare),
# checks that the release checks themselves catch what they are for
# (tests/e2e/windows_release_checks.py), then, under each
# of two Wines (Debian 12's Wine 8 and Debian 13's Wine 10 from the root
# windows/wine-root.sh makes), runs the cross-built suite
# (windows/suite.sh), walks the whole workflow through the real window
# (tests/e2e/windows_walk.py) and reads the window as a Windows screen
# reader does (tests/e2e/windows_uia.py). It prints each step's and each
# Wine's time.
# Without a kit to be had (none in the cache, no usable archive) it fails in
# CI (CI=true) with one line saying why; elsewhere it prints one line and
# succeeds, since building the kit takes over half an hour (windows/kit.sh
# builds it).
# windows/lane.sh --install only gets the kit, installs the packages the
# lane needs and makes the Wine 10 root: tools/test.sh does that before it
# enters a network namespace of its own, where the lane then runs without a
# network. BURNLIGHT_LANE_WINES narrows the Wines (default "8 10").
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/lib.sh
. "$root/tools/lib.sh"
# shellcheck source=windows/kit-path.sh
. "$root/windows/kit-path.sh"
# shellcheck source=windows/wine.sh
. "$root/windows/wine.sh"

in_ci() {
    case "${CI:-}" in
    "" | false | 0) return 1 ;;
    *) return 0 ;;
    esac
}

started=$(date +%s)
step_started=$started
step() {
    local now
    now=$(date +%s)
    [ "$now" -gt "$started" ] && echo "   ($((now - step_started)) s)"
    step_started=$now
    echo "== Windows lane: $*"
}

# Exit 2 with the reason when no kit is to be had.
get_kit() {
    if kit_ready; then
        echo "== Windows lane: the Qt kit for Windows in $kit"
        return 0
    fi
    local status=0 why
    why="$("$root/windows/kit.sh" --from-archive 2>&1)" || status=$?
    if [ "$status" -eq 2 ]; then
        kit_missing="$why"
        return 2
    fi
    echo "== Windows lane: the Qt kit for Windows"
    printf '%s\n' "$why"
    return "$status"
}

install_packages() {
    lib_install g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix cmake make python3 zip unzip
    wine_lib_install
    # The bill of materials' schema, validated with Debian's jsonschema.
    lib_install python3-jsonschema
    "$root/windows/bom-schema.sh" >/dev/null
    "$root/windows/wine-root.sh" --make
}

kit_missing=""
status=0
get_kit || status=$?
if [ "${1:-}" = --install ]; then
    # The run itself says what became of a missing kit.
    [ "$status" -eq 0 ] && install_packages
    [ "$status" -eq 2 ] && exit 0
    exit "$status"
fi
if [ "$status" -eq 2 ]; then
    if in_ci; then
        echo "Windows lane FAILED: no Qt kit for Windows in $kit and no usable kit archive ($kit_missing)"
        exit 1
    fi
    echo "Windows lane skipped: no Qt kit for Windows (windows/kit.sh builds it; $kit_missing)"
    exit 0
fi
[ "$status" -eq 0 ] || exit "$status"

step "packages"
install_packages

build="${BURNLIGHT_WINDOWS_BUILD:-$root/build-windows}"
step "package"
BURNLIGHT_WINDOWS_BUILD="$build" "$root/windows/package.sh"
# shellcheck source=/dev/null
. "$build/version.env"
zip="$build/$BURNLIGHT_PACKAGE.zip"
step "checks"
"$root/windows/check.sh" "$zip"
step "the package again, in another folder: the same bytes"
again="$(mktemp -d /tmp/burnlight-again.XXXXXX)"
lib_on_exit rm -rf "$again"
if ! (umask 077 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 BURNLIGHT_WINDOWS_BUILD="$again/build-windows" \
    "$root/windows/package.sh") >"$again/package.log" 2>&1; then
    cat "$again/package.log"
    echo "Windows lane FAILED: the second package build failed"
    exit 1
fi
if ! differs="$(python3 "$root/windows/release.py" compare "$zip" "$again/build-windows/$BURNLIGHT_PACKAGE.zip")"; then
    echo "Windows lane FAILED: the package is not reproducible: $differs (diffoscope on the two zips shows how)"
    exit 1
fi
echo "   the same zip from $build and $again/build-windows: $(cut -d' ' -f1 "$build/SHA256SUMS")"
rm -rf "$again"
step "the release checks catch what they are for"
/usr/bin/python3 "$root/tests/e2e/windows_release_checks.py" "$zip" "$("$root/windows/bom-schema.sh")"
step "the suite and the stand-ins, cross-built once for both Wines"
cmake --build "$build" --target standin vendortool32 uia_tree -j"$(nproc)" >/dev/null
"$root/windows/suite.sh" --build-only
times=""
for wine in ${BURNLIGHT_LANE_WINES:-8 10}; do
    wine_started=$(date +%s)
    step "the suite under Wine $wine"
    BURNLIGHT_WINE=$wine "$root/windows/suite.sh"
    step "the walk under Wine $wine"
    BURNLIGHT_WINE=$wine python3 "$root/tests/e2e/windows_walk.py" "$zip" "$build/devicesim/standin.exe" \
        "$build/devicesim/vendortool32.exe" "$build/walk-screenshots-wine$wine"
    # What a Windows screen reader hears, read through UI Automation from a
    # process of its own; Wine 8 cannot carry it and says so.
    step "the screen-reader walk under Wine $wine"
    BURNLIGHT_WINE=$wine python3 "$root/tests/e2e/windows_uia.py" "$zip" "$build/devicesim/standin.exe" \
        "$build/tests/e2e/uia_tree.exe"
    times="$times${times:+, }Wine $wine $(($(date +%s) - wine_started)) s"
done
step "done"
echo "== Windows lane passed in $(($(date +%s) - started)) s ($times)"
