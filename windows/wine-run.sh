#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, the way CTest's
# emulator does: the kit's DLLs, plugins and QML modules and the MinGW
# runtime are found without copying them next to every test executable.
# The Wine is the one windows/wine.sh chooses (BURNLIGHT_WINE).
# WINEPREFIX defaults to a test prefix of that Wine beside the kit, made by
# the first test that needs it (windows/suite.sh makes a fresh one of its
# own). A test's entries in BURNLIGHT_EXCLUDED_WINE<N>, the rows that Wine
# cannot show, join BURNLIGHT_EXCLUDED for that Wine only.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=windows/kit-path.sh
. "$root/windows/kit-path.sh"
# shellcheck source=windows/wine.sh
. "$root/windows/wine.sh"

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

mingw_runtime="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
pthread_runtime="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")"
# Wine 8 and Wine 10 may not share a prefix: each keeps its own.
default_prefix="$kit.wine$BURNLIGHT_WINE"

if [ -z "${WINEPREFIX:-}" ]; then
    # Tests run in parallel: one makes the prefix, the others wait for it.
    # The stamp tells a prefix made as the tests need it from any other.
    prefix="$default_prefix"
    if [ ! -e "$prefix/.burnlight-test-prefix" ]; then
        exec 9>"$prefix.lock"
        flock 9
        if [ ! -e "$prefix/.burnlight-test-prefix" ]; then
            # Wine's processes must not hold the lock after the prefix is made.
            wine_lib_fresh_prefix "$prefix" 9>&-
            touch "$prefix/.burnlight-test-prefix"
        fi
        exec 9>&-
    fi
    export WINEPREFIX="$prefix"
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
WINEPATH="$(windows_path "$kit/bin");$(windows_path "$mingw_runtime");$(windows_path "$pthread_runtime")"
QML2_IMPORT_PATH="$(windows_path "$kit/qml")"
# Wine keeps the Unix QT_* settings from Windows programs (they would be the
# Linux Qt's) and hands WINEQT_* on as QT_* instead.
QT_PLUGIN_PATH="$(windows_path "$kit/plugins")"
export WINEPATH QML2_IMPORT_PATH QT_PLUGIN_PATH
wine_excluded="BURNLIGHT_EXCLUDED_WINE$BURNLIGHT_WINE"
if [ -n "${!wine_excluded:-}" ]; then
    export BURNLIGHT_EXCLUDED="${BURNLIGHT_EXCLUDED:+$BURNLIGHT_EXCLUDED|}${!wine_excluded}"
fi
while IFS='=' read -r name _; do
    [[ "$name" == QT_* ]] && export "WINE$name=${!name}"
done < <(env)
# Wine may leave a console host of its own (conhost.exe) behind a console
# program that a test starts, taskkill say, and that host keeps the output
# it inherited open after the test has ended: CTest would wait for that
# output to end until its timeout. So the program writes into a file, passed
# on as it comes, and only this script holds the output CTest reads.
run_wine() {
    local out status=0 wine_pid tail_pid
    out="$(mktemp /tmp/burnlight-wine-out.XXXXXX)"
    wine "$@" >"$out" 2>&1 &
    wine_pid=$!
    tail -n +1 -s 0.2 -f --pid="$wine_pid" "$out" &
    tail_pid=$!
    wait "$wine_pid" || status=$?
    wait "$tail_pid" || true
    rm -f "$out"
    return "$status"
}

# Under Wine a QtTest program's own log does not reach a pipe, so CTest
# would see nothing of a failure: have it written to a file and pass it on.
program="$(basename "$1")"
if [[ "$program" == tst_*.exe ]] && [[ " $* " != *" -o "* ]]; then
    log="$(mktemp /tmp/burnlight-wine-log.XXXXXX)"
    trap 'rm -f "$log"' EXIT
    status=0
    run_wine "$@" -o "$(windows_path "$log"),txt" || status=$?
    cat "$log"
    exit "$status"
fi
status=0
run_wine "$@" || status=$?
exit "$status"
