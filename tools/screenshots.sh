#!/usr/bin/env bash
# Redraws the reference pictures of the panel (tests/golden/*.png) that the
# test scene_golden compares every frame with, and copies four of them to the
# README's pictures (docs/*.png). Run it on purpose, when the panel's look is
# meant to change, and look at the pictures before committing them.
# The frames come from the real panel against simulated devices on port 80
# of 127.0.0.91-98 (run as root, preferably inside `unshare -n`), drawn by
# the offscreen platform with the software renderer, as the test draws them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BURNLIGHT_BUILD:-$root/build}"
"$root/tools/setup.sh"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target tst_scene -j"$(nproc)"

# Drawn apart first, so that a run that fails halfway changes nothing.
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
echo "Drawing the panel's frames ..."
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QML_DISABLE_DISK_CACHE=1 BURNLIGHT_GOLDEN_UPDATE="$frames" \
    "$build/tests/tst_scene" -input "$root/tests/scene/tst_golden.qml"

mkdir -p "$root/tests/golden" "$root/docs"
cp "$frames"/*.png "$root/tests/golden/"
for name in ready-to-flash flashing complete password-asked; do
    cp "$frames/$name.png" "$root/docs/$name.png"
done
echo "Wrote $(ls "$frames" | wc -l) frames to tests/golden/ and the README's pictures to docs/."
