# shellcheck shell=bash
# Sourced by the Windows lane's scripts: which Wine, Xvfb displays and Wine
# prefixes.
# The Wine: BURNLIGHT_WINE=8 (the default) is this machine's, Debian 12's
# Wine 8; BURNLIGHT_WINE=10 is Debian 13's Wine 10 in the root that
# windows/wine-root.sh makes. Sourcing this file makes the choice: with 10,
# wine, wineserver and wineboot on PATH are the root's, for this script and
# every program it starts (CTest, the Python drivers). WINE_LIB_NAME says
# which ("Wine 8", "Wine 10") for messages and skip reasons.
# Functions:
#   wine_lib_install            installs Wine (64-bit and 32-bit), the 32-bit
#                               MinGW-w64 compiler, Xvfb and the X tools the
#                               checks use, and what the Wine 10 root needs
#   wine_lib_start_display      starts Xvfb on a display it picks, exports DISPLAY
#   wine_lib_fresh_prefix P [D] makes a new test prefix P, in the one way every
#                               script and test here uses (crashes as on a
#                               Windows test machine, see below); with D its
#                               only drives are C: and D: (= folder D), without
#                               it Z: still reaches this machine; exports
#                               WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES;
#                               quiet, or one line on the step that failed
#   wine_lib_serve_devices LOG  starts devicesim/manager.py on loopback for
#                               the prefix (its output in LOG) and has it
#                               ended when the script exits (lib_on_exit),
#                               exports BURNLIGHT_DEVICE_MANAGER, and starts
#                               the prefix's server and Wine's own
#                               background programs for the whole run
#   wine_lib_wait_window RE S   prints the id of the first window whose name
#                               matches RE, waiting at most S seconds
#   wine_lib_stop               ends Wine in the prefix and the display

wine_lib_install() {
    # The tools of the technicians are often 32-bit programs: Wine runs them
    # with wine32 from the i386 architecture, and the 32-bit stand-in is
    # built with the i686 compiler.
    lib_install wine wine64 wine32:i386 g++-mingw-w64-i686-posix xvfb xdotool x11-utils icoutils imagemagick unzip zip \
        mmdebstrap bubblewrap
}

wine_lib_start_display() {
    # Xvfb picks a free display itself and writes its number once it takes
    # clients, so that runs side by side never race for a number.
    local reported
    reported="$(mktemp /tmp/burnlight-display.XXXXXX)"
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -noreset -nolisten tcp 3>"$reported" >/dev/null 2>&1 &
    WINE_LIB_XVFB=$!
    for _ in $(seq 300); do
        if grep -qx '[0-9][0-9]*' "$reported"; then
            DISPLAY=":$(cat "$reported")"
            export DISPLAY
            rm -f "$reported"
            return 0
        fi
        kill -0 "$WINE_LIB_XVFB" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$reported"
    echo "Xvfb reported no display" >&2
    return 1
}

# A crash in a test prefix ends the crashed program at once with its
# exception code, as on a Windows test machine where Windows Error Reporting
# shows no dialog: the program under test asks Windows for exactly that (a
# job that dies on an unhandled exception), which Wine 8 stores but does not
# act on, and it never touches the system's settings itself. By default Wine
# starts winedbg on every crash, which shows a crash dialog that waits for a
# click; with ShowCrashDialog=0 it writes its crash report into the crashed
# program's own standard output instead (the output the bridges read) and
# takes one to two seconds over it. So the test prefixes turn the dialog off
# and register no crash debugger (AeDebug's Debugger empty, in the 64-bit
# and the 32-bit view), as Windows has none unless one is installed.
wine_lib_fresh_prefix() {
    local prefix="$1" drive="${2:-}" view
    export WINEPREFIX="$prefix"
    export WINEDEBUG=-all
    # No Mono or Gecko installers: nothing here needs them, and their dialogs
    # would wait for a click.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    # Every step is checked here, not left to the caller's set -e, which does
    # not hold in a function called in a condition or a && list.
    wine_lib_prefix_step "removing the old prefix" rm -rf "$prefix" || return 1
    wine_lib_prefix_step "wineboot -i" wineboot -i || return 1
    wine_lib_prefix_step "turning the crash dialog off" \
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f || return 1
    for view in 32 64; do
        wine_lib_prefix_step "emptying the crash debugger ($view-bit view)" \
            wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f \
            /reg:$view || return 1
    done
    wine_lib_prefix_step "wineserver -w" wineserver -w || return 1
    if [ -n "$drive" ]; then
        wine_lib_prefix_step "removing drive Z:" rm -f "$prefix/dosdevices/z:" || return 1
        wine_lib_prefix_step "making $drive drive D:" ln -sfn "$drive" "$prefix/dosdevices/d:" || return 1
    fi
}

# wine_lib_prefix_step WHAT COMMAND...: one step of making the prefix in
# $WINEPREFIX, quiet where it succeeds; where it fails, one line says what
# failed, with its status and its last line of output. The output goes to
# a file, not a pipe, which the server that Wine leaves running would hold
# open.
wine_lib_prefix_step() {
    local what="$1" log status=0 last
    shift
    log="$(mktemp /tmp/burnlight-prefix-step.XXXXXX)" || return 1
    "$@" >"$log" 2>&1 </dev/null || status=$?
    last="$(grep -v '^[[:space:]]*$' "$log" | tail -1 | cut -c1-200)" || true
    rm -f "$log"
    [ "$status" = 0 ] && return 0
    echo "Wine prefix $WINEPREFIX not made: $what failed with status $status${last:+ ($last)}" >&2
    return 1
}

# The simulated devices are Linux processes, which a Windows program under
# Wine can neither start nor end, so the tests ask this manager for them.
# One server for the whole run, and Wine's background programs started now:
# started by the first test, they would hold its output pipe open and CTest
# would wait for them.
wine_lib_serve_devices() {
    local log="$1" port
    port=$((20000 + RANDOM % 20000))
    python3 "$(dirname "${BASH_SOURCE[0]}")/../devicesim/manager.py" --listen "127.0.0.1:$port" \
        --wineprefix "$WINEPREFIX" >"$log" 2>&1 &
    # Its end is registered where it starts, so that no caller has to
    # remember it.
    lib_on_exit wine_lib_end_process $!
    for _ in $(seq 100); do grep -q READY "$log" 2>/dev/null && break; sleep 0.1; done
    grep -q READY "$log" || { cat "$log"; return 1; }
    export BURNLIGHT_DEVICE_MANAGER="127.0.0.1:$port"
    wineserver -p
    wine cmd /c exit </dev/null >/dev/null 2>&1
}

# Ends a process this shell started and waits for it, so that it is gone
# (its port free, its log complete) when the script ends.
wine_lib_end_process() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

wine_lib_wait_window() {
    local pattern="$1" seconds="$2" id
    for _ in $(seq $((seconds * 5))); do
        id="$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1 || true)"
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

wine_lib_stop() {
    if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
    if [ -n "${WINE_LIB_XVFB:-}" ]; then kill "$WINE_LIB_XVFB" 2>/dev/null || true; fi
    WINE_LIB_XVFB=""
}

# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tools/lib.sh"

wine_lib_choose() {
    local here bin program line
    here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
    case "${BURNLIGHT_WINE:=8}" in
    8) ;;
    10)
        # Stand-ins named as Wine's own programs, so that a script, CTest or
        # a Python driver that runs "wine" runs the root's without knowing.
        bin="${TMPDIR:-/tmp}/burnlight-wine10-bin-$(id -u)-$(printf '%s' "$here" | md5sum | cut -c1-8)"
        mkdir -p "$bin"
        for program in wine wine64 wineserver wineboot winepath; do
            line="exec \"$here/wine-root.sh\" $program \"\$@\""
            # Tests source this side by side: each writes a file of its own
            # and renames it into place, so none ever runs a half-written one.
            if [ "$(tail -1 "$bin/$program" 2>/dev/null)" != "$line" ]; then
                printf '#!/bin/sh\n%s\n' "$line" >"$bin/$program.$$"
                chmod +x "$bin/$program.$$"
                mv -f "$bin/$program.$$" "$bin/$program"
            fi
        done
        case ":$PATH:" in
        *":$bin:"*) ;;
        *) PATH="$bin:$PATH" ;;
        esac
        export PATH
        ;;
    *)
        echo "BURNLIGHT_WINE is 8 (this machine's Wine) or 10 (Debian 13's), not '$BURNLIGHT_WINE'" >&2
        return 1
        ;;
    esac
    export BURNLIGHT_WINE
    export WINE_LIB_NAME="Wine $BURNLIGHT_WINE"
}
wine_lib_choose
