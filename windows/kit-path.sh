# Where the Qt kit for Windows lives: the one place that says so.
# Sourced by the Windows scripts, it sets $kit and kit_ready; run as
# `bash windows/kit-path.sh`, it prints the folder (the toolchain file
# windows/mingw-w64-x86_64.cmake asks it so).
# BURNLIGHT_WINDOWS_KIT overrides the default cache folder.
# shellcheck shell=bash
# shellcheck source=tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tools/lib.sh"
kit="${BURNLIGHT_WINDOWS_KIT:-${XDG_CACHE_HOME:-$HOME/.cache}/burnlight/qt-$burnlight_qt_version-mingw64}"
kit_ready() {
    [ -f "$kit/.stamp-qtbase" ] && [ -f "$kit/.stamp-qtdeclarative" ] && [ -f "$kit/.stamp-qtquickcontrols" ]
}
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    printf '%s\n' "$kit"
fi
