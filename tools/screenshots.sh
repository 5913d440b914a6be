#!/usr/bin/env bash
# Takes the README's pictures from the real panel, in a virtual display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BURNLIGHT_BUILD:-$root/build}"
"$root/tools/setup.sh"
if ! command -v xvfb-run >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq xvfb xauth
fi
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target tst_scene -j"$(nproc)"
export SCREENSHOT_DIR="$root/docs"
mkdir -p "$SCREENSHOT_DIR"
QT_QUICK_BACKEND=software xvfb-run -a -s "-screen 0 640x800x24" "$build/tests/tst_scene" -platform xcb -input "$root/tools/screenshots.qml"
