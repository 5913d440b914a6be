#!/usr/bin/env bash
# Runs chosen tests, or single rows of them, again and again, and keeps the
# log of every failing run: a measurement of flakiness, outside CI.
#
#   tools/stress.sh [--wine] [-n N] [-o DIR] TEST[:FUNCTION[:ROW]] ...
#
# TEST is a CTest name (scene_hostile_tools, toolprocess, ...); with
# FUNCTION and ROW only that test function or data row runs (Qt Test's
# "function:row"; for a Qt Quick Test the function is "Case::test_x").
# Under Linux the tests come from build/ (BURNLIGHT_BUILD), under Wine
# (--wine) from build-windows-tests/ (BURNLIGHT_WINDOWS_TESTS_BUILD), in a
# fresh prefix, with the device manager the Windows suite uses; the Wine
# is the one windows/wine.sh picks (BURNLIGHT_WINE, passed through). Both
# builds must exist (tools/test.sh, windows/suite.sh make them). Every run
# is a whole process with CTest's command line and environment for the
# test, one at a time (two runs of one test would share its addresses); for
# a run under load, start the load beside it. Failing logs go to
# DIR (default stress-logs/<date>-<linux|wine>/), one file per failing run;
# the summary line per target is "TARGET: F of N failed". Runs in a network
# namespace of its own (lib_own_network, tools/lib.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The comment above, without its marks: the help.
usage() { awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "$0"; }

wine=0
runs=10
out=""
targets=()
args=("$@")
while [ $# -gt 0 ]; do
    case "$1" in
    -n | -o) [ $# -ge 2 ] || { echo "tools/stress.sh: $1 wants a value (--help tells more)" >&2; exit 2; } ;;&
    --wine) wine=1 ;;
    -n) runs="$2"; shift ;;
    -o) out="$2"; shift ;;
    -h | --help) usage; exit 0 ;;
    *) targets+=("$1") ;;
    esac
    shift
done
[ ${#targets[@]} -gt 0 ] || { usage >&2; exit 2; }

# shellcheck source=tools/lib.sh
. "$root/tools/lib.sh"
lib_own_network "${args[@]}"

platform=linux
build="${BURNLIGHT_BUILD:-$root/build}"
if [ "$wine" = 1 ]; then
    # shellcheck source=windows/kit-path.sh
    . "$root/windows/kit-path.sh"
    # shellcheck source=windows/wine.sh
    . "$root/windows/wine.sh"
    platform="wine$BURNLIGHT_WINE"
    build="${BURNLIGHT_WINDOWS_TESTS_BUILD:-$root/build-windows-tests}"
fi
[ -f "$build/CTestTestfile.cmake" ] || { echo "no test build in $build"; exit 1; }

say() { printf '[stress] %s\n' "$*"; }

# The command line, environment and folder CTest would use for a test, one
# NUL-separated field each: the folder, the count of environment entries,
# the entries, then the command.
ctest_command() {
    (cd "$build" && ctest --show-only=json-v1 -R "^$1\$") | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
if len(tests) != 1:
    sys.exit(1)
props = {p["name"]: p["value"] for p in tests[0].get("properties", [])}
env = props.get("ENVIRONMENT", [])
fields = [props.get("WORKING_DIRECTORY", "."), str(len(env))] + env + tests[0]["command"]
sys.stdout.write("\0".join(fields))
' "$1"
}

# Every name is looked up before the first run, so that a misspelt one is
# told at once rather than after the runs of those before it.
for target in "${targets[@]}"; do
    if ! ctest_command "${target%%:*}" >/dev/null; then
        say "no test named '${target%%:*}' in $build (ctest -N there lists them)"
        exit 2
    fi
done

out="${out:-$root/stress-logs/$(date +%Y%m%d-%H%M%S)-$platform}"
mkdir -p "$out"

if [ "$wine" = 1 ]; then
    end_wine() { wineserver -k 2>/dev/null || true; }
    lib_on_exit end_wine
    say "making a fresh Wine prefix for $WINE_LIB_NAME ($(wine --version))"
    wine_lib_fresh_prefix "$out/wineprefix"
    wine_lib_serve_devices "$out/manager.log"
fi

# One run of the current target (its command in the array "command", its
# environment in "env"); the exit status says whether it passed.
run_once() {
    local log="$1"
    shift
    (cd "$dir" && env "${env[@]}" timeout 900 "${command[@]}" "$@") >"$log" 2>&1
}

total_failed=0
for target in "${targets[@]}"; do
    test="${target%%:*}"
    select=()
    [ "$target" != "$test" ] && select=("${target#*:}")
    name="$(printf '%s' "$target" | tr -c 'A-Za-z0-9_.-' '_' | cut -c1-100)"
    fields=()
    mapfile -d '' fields < <(ctest_command "$test")
    dir="${fields[0]}"
    count="${fields[1]}"
    env=("${fields[@]:2:$count}")
    command=("${fields[@]:$((2 + count))}")
    say "$target: $runs runs"
    failed=0
    for i in $(seq "$runs"); do
        log="$out/$name.$i.log"
        if run_once "$log" "${select[@]}"; then
            rm -f "$log"
        else
            failed=$((failed + 1))
            say "$target: run $i failed, log kept: $log"
        fi
        [ $((i % 5)) = 0 ] && say "$target: $i of $runs done, $failed failed"
    done
    echo "$target: $failed of $runs failed" | tee -a "$out/summary.txt"
    total_failed=$((total_failed + failed))
done
say "logs and summary in $out"
[ "$total_failed" = 0 ]
