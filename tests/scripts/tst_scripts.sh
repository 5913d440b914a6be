#!/usr/bin/env bash
# Checks the shared helpers of the project's scripts (tools/lib.sh,
# windows/wine.sh) where they must fail, or find, in a way a caller can
# rely on: each case runs a helper against files or stand-in programs made
# here and compares its output and status with what is expected.
# Run by CTest (test "scripts"); needs bash and the usual shell tools only.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

# expect NAME STATUS OUTPUT COMMAND...: runs COMMAND, its standard output
# and error together, and compares them with STATUS and OUTPUT (exact).
expect() {
    local name="$1" status="$2" output="$3" got=0 said
    shift 3
    said="$("$@" 2>&1)" || got=$?
    if [ "$got" != "$status" ] || [ "$said" != "$output" ]; then
        printf 'FAIL %s\n  expected status %s and: %s\n  got status %s and: %s\n' \
            "$name" "$status" "$output" "$got" "$said"
        failures=$((failures + 1))
    else
        printf 'PASS %s\n' "$name"
    fi
}

# --- lib_debian_mirror: the mirror of the apt sources in a folder --------

# apt_dir NAME FILE CONTENT [FILE CONTENT]...: an apt folder of its own.
apt_dir() {
    local dir="$scratch/apt-$1"
    shift
    mkdir -p "$dir/sources.list.d"
    while [ $# -gt 0 ]; do
        printf '%b' "$2" >"$dir/$1"
        shift 2
    done
    printf '%s' "$dir"
}
mirror() { bash -c '. "$0/tools/lib.sh" && lib_apt_dir="$1" && lib_debian_mirror' "$root" "$1"; }

security='Types: deb\nURIs: http://mirror.invalid/debian-security\nSuites: bookworm-security\nComponents: main\n'
archive='Types: deb\n# a comment inside the stanza\nURIs: http://mirror.invalid/debian/\nSuites: bookworm\nComponents: main\n'
expect "deb822: the archive, not the security archive" 0 "http://mirror.invalid/debian" \
    mirror "$(apt_dir deb822 sources.list.d/debian.sources "$security\n$archive")"
expect "deb822: a stanza apt skips is skipped" 0 "http://second.invalid/debian" \
    mirror "$(apt_dir disabled sources.list.d/a.sources \
        'Types: deb\nEnabled: no\nURIs: http://first.invalid/debian\nSuites: bookworm\n\nTypes: deb\nURIs: http://other.invalid/ubuntu\n  http://second.invalid/debian\nSuites: bookworm\n')"
expect "one-line: options in brackets" 0 "https://lines.invalid/debian" \
    mirror "$(apt_dir lines sources.list \
        '# deb http://commented.invalid/debian bookworm main\ndeb [arch=amd64 signed-by=/k.gpg] https://lines.invalid/debian bookworm main\n')"
expect "one-line before deb822, as apt reads them" 0 "http://list.invalid/debian" \
    mirror "$(apt_dir both sources.list.d/x.list 'deb http://list.invalid/debian bookworm main\n' \
        sources.list.d/debian.sources "$archive")"
none="$(apt_dir none sources.list.d/debian.sources "$security" sources.list.d/other.list.disabled \
    'deb http://off.invalid/debian bookworm main\n')"
expect "no Debian archive: one line" 1 \
    "No Debian mirror in this machine's apt sources (no URI ending in /debian in $none/sources.list or $none/sources.list.d/)" \
    mirror "$none"

# --- wine_lib_fresh_prefix: quiet, or one line on the step that failed ----

# Stand-ins for Wine's programs: each succeeds, making the prefix's folders
# as wineboot does, unless its command line matches FAKE_WINE_FAILS, where
# it says something and ends with status 3.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/fake-wine" <<'FAKE'
#!/bin/sh
line="$(basename "$0") $*"
case "$line" in
$FAKE_WINE_FAILS)
    echo "stand-in refuses: $line"
    exit 3
    ;;
esac
[ "$(basename "$0")" = wineboot ] && mkdir -p "$WINEPREFIX/dosdevices" && ln -s / "$WINEPREFIX/dosdevices/z:"
exit 0
FAKE
chmod +x "$scratch/bin/fake-wine"
for program in wine wineboot wineserver; do ln -s fake-wine "$scratch/bin/$program"; done

# As the Windows walk calls it: through bash -c, in a && list, no set -e.
prefix() {
    FAKE_WINE_FAILS="$1" PATH="$scratch/bin:$PATH" BURNLIGHT_WINE=8 bash -c \
        '. "$0/windows/wine.sh" && wine_lib_fresh_prefix "$1" "$2" && [ -d "$1/dosdevices" ] && [ ! -e "$1/dosdevices/z:" ]' \
        "$root" "$scratch/prefix" "$scratch/drive"
}
made="Wine prefix $scratch/prefix not made:"
crash='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug /v Debugger /t REG_SZ /d  /f'
expect "prefix: every step done, nothing said" 0 "" prefix "no step fails"
expect "prefix: wineboot fails" 1 \
    "$made wineboot -i failed with status 3 (stand-in refuses: wineboot -i)" prefix "wineboot*"
expect "prefix: the crash dialog's key is refused" 1 \
    "$made turning the crash dialog off failed with status 3 (stand-in refuses: wine reg add HKCU\Software\Wine\WineDbg /v ShowCrashDialog /t REG_DWORD /d 0 /f)" \
    prefix "*ShowCrashDialog*"
expect "prefix: the 64-bit crash debugger's key is refused" 1 \
    "$made emptying the crash debugger (64-bit view) failed with status 3 (stand-in refuses: wine reg add $crash /reg:64)" \
    prefix "*reg:64"
expect "prefix: the server does not end" 1 \
    "$made wineserver -w failed with status 3 (stand-in refuses: wineserver -w)" prefix "wineserver -w"

# --- wine_lib_serve_devices: the manager ends with the script ------------

# Runs SCRIPT after starting the device manager (with the stand-ins for
# Wine's programs), then says whether a manager of that prefix is left.
serve() {
    local status=0
    FAKE_WINE_FAILS="none" PATH="$scratch/bin:$PATH" BURNLIGHT_WINE=8 WINEPREFIX="$scratch/served" bash -c \
        'set -euo pipefail; . "$0/windows/wine.sh"; '"$1"'
        wine_lib_serve_devices "$1/manager.log"; [ -n "$BURNLIGHT_DEVICE_MANAGER" ]; '"$2" "$root" "$scratch" ||
        status=$?
    if pgrep -f -- "--wineprefix $scratch/served" >/dev/null; then echo "manager left running"; fi
    return "$status"
}
expect "manager: ended when the script ends" 0 "" serve "" "true"
expect "manager: ended when the script fails" 1 "" serve "" "false"
expect "manager: ended, and the caller's own trap still runs" 0 "own trap" serve "trap 'echo own trap' EXIT;" "true"

# --- tools/stress.sh: names what it cannot run, help without code --------

# A test build of its own with one test that passes.
mkdir -p "$scratch/build"
printf 'add_test(passes "/bin/true")\n' >"$scratch/build/CTestTestfile.cmake"
stress() {
    BURNLIGHT_OWN_NETWORK=1 BURNLIGHT_BUILD="$scratch/build" "$root/tools/stress.sh" -o "$scratch/stress" "$@"
}
expect "stress: a test that runs" 0 "[stress] passes: 2 runs
passes: 0 of 2 failed
[stress] logs and summary in $scratch/stress" stress -n 2 passes
expect "stress: an unknown test is named, before any run" 2 \
    "[stress] no test named 'nosuch' in $scratch/build (ctest -N there lists them)" stress -n 2 passes nosuch:f:row
expect "stress: an option without its value" 2 "tools/stress.sh: -n wants a value (--help tells more)" stress passes -n
first_and_last() { "$@" | sed -n '1p;$p'; }
expect "stress: the help is the header's text only" 0 \
    "Runs chosen tests, or single rows of them, again and again, and keeps the
namespace of its own (lib_own_network, tools/lib.sh)." first_and_last stress --help

[ "$failures" = 0 ] || { echo "$failures case(s) failed"; exit 1; }
