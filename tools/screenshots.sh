#!/usr/bin/env bash
# Redraws the reference pictures of the panel (tests/golden/*.png) that the
# test scene_golden compares every frame with, and copies four of them to the
# README's pictures (docs/*.png). Run it on purpose, when the panel's look is
# meant to change, and look at the pictures before committing them.
# The frames come from the real panel against simulated devices, drawn by
# the offscreen platform with the software renderer: the test scene_golden
# itself, run by CTest (which gives it its block of loopback addresses) in a
# network namespace of its own (lib_own_network in tools/lib.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BURNLIGHT_BUILD:-$root/build}"
# shellcheck source=tools/lib.sh
. "$root/tools/lib.sh"

[ "${BURNLIGHT_OWN_NETWORK:-}" = 1 ] || "$root/tools/setup.sh"
lib_own_network "$@"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target tst_scene -j"$(nproc)"

# Drawn apart first, so that a run that fails halfway changes nothing.
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
echo "Drawing the panel's frames ..."
(cd "$build" && BURNLIGHT_GOLDEN_UPDATE="$frames" ctest -R '^scene_golden$' --output-on-failure)

mkdir -p "$root/tests/golden" "$root/docs"
cp "$frames"/*.png "$root/tests/golden/"
for name in ready-to-flash flashing complete password-asked; do
    cp "$frames/$name.png" "$root/docs/$name.png"
done
echo "Wrote $(find "$frames" -name '*.png' | wc -l) frames to tests/golden/ and the README's pictures to docs/."
