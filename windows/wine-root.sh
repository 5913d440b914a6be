#!/usr/bin/env bash
# The second Wine of the Windows lane: Wine 10 from Debian 13, in a root of
# its own that mmdebstrap makes from Debian's archive (the mirror this
# machine's apt sources name), run through a mount namespace (bwrap) so
# that nothing of it touches this machine's system.
#   windows/wine-root.sh --make         makes the root if it is missing or
#                                       stale (about a minute, needs the
#                                       network: the lane does it before it
#                                       enters a network namespace of its own)
#   windows/wine-root.sh --path         prints the root's folder
#   windows/wine-root.sh PROGRAM ARG... runs PROGRAM (wine, wineserver, ...)
#                                       of the root, with this machine's /tmp,
#                                       home, work tree, MinGW runtime and
#                                       Qt kit in it at their own paths
# BURNLIGHT_WINE10_ROOT overrides the folder (default beside the Qt kit in
# ~/.cache/burnlight). windows/wine.sh puts stand-ins for wine, wine64,
# wineserver, wineboot and winepath that call this script first on PATH
# when BURNLIGHT_WINE=10.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=windows/kit-path.sh
. "$here/kit-path.sh"

wine_root="${BURNLIGHT_WINE10_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/burnlight/wine10-debian13}"
# What the root holds; a root made with another list is made anew. The
# 32-bit loader runs the 32-bit stand-in, as wine32 does on Debian 12.
contents="trixie amd64,i386 wine wine64 wine32:i386"

say() { printf '[wine-root %s] %s\n' "$(date +%H:%M:%S)" "$*"; }

root_ready() {
    [ "$(cat "$wine_root/.burnlight-root" 2>/dev/null)" = "$contents" ]
}

make_root() {
    root_ready && return 0
    local mirror started
    # From the Debian mirror this machine's apt already uses.
    mirror="$(lib_debian_mirror)" || return 1
    lib_install mmdebstrap bubblewrap
    started=$(date +%s)
    say "making the Wine 10 root in $wine_root from $mirror (about a minute)"
    rm -rf "$wine_root.new"
    # shellcheck disable=SC2086 # the list's words are the packages
    set -- $contents
    mmdebstrap --quiet --variant=apt --architectures="$2" --include="$3,$4,$5" --skip=output/dev \
        "$1" "$wine_root.new" "$mirror" >"$wine_root.log" 2>&1 || {
        tail -20 "$wine_root.log"
        say "mmdebstrap failed: the Wine 10 root could not be made"
        return 1
    }
    printf '%s\n' "$contents" >"$wine_root.new/.burnlight-root"
    rm -rf "$wine_root"
    mv "$wine_root.new" "$wine_root"
    say "Wine 10 root ready after $(($(date +%s) - started)) s, $(du -sh "$wine_root" | cut -f1)"
}

run_in_root() {
    if ! root_ready; then
        echo "No Wine 10 root in $wine_root (windows/wine-root.sh --make makes it)" >&2
        return 1
    fi
    local binds=(--bind "$wine_root" / --dev-bind /dev /dev --bind /proc /proc --bind /sys /sys --bind /tmp /tmp)
    local path
    # The same paths inside as outside: the build writes Z: paths of this
    # machine into the test programs, and CTest's working folders are here.
    for path in "$HOME" "$(cd "$here/../.." && pwd)" "$kit" "$PWD" \
        /usr/lib/gcc/x86_64-w64-mingw32 /usr/lib/gcc/i686-w64-mingw32 \
        /usr/x86_64-w64-mingw32 /usr/i686-w64-mingw32; do
        [ -e "$path" ] && binds+=(--bind "$path" "$path")
    done
    # Wine's display drivers want a runtime folder of their own user.
    local runtime
    runtime="/tmp/burnlight-wine10-runtime-$(id -u)"
    mkdir -p "$runtime"
    chmod 0700 "$runtime"
    exec bwrap "${binds[@]}" --chdir "$PWD" --setenv PATH /usr/bin:/bin --setenv XDG_RUNTIME_DIR "$runtime" -- "$@"
}

case "${1:-}" in
--make) make_root ;;
--path) printf '%s\n' "$wine_root" ;;
"" | -*)
    echo "usage: windows/wine-root.sh --make | --path | PROGRAM [ARG...]" >&2
    exit 64
    ;;
*) run_in_root "$@" ;;
esac
