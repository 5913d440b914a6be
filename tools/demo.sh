#!/usr/bin/env bash
# Builds Burnlight and launches it against simulated devices on loopback
# addresses, with the stand-in tools and a firmware image for each device.
# BURNLIGHT_DEMO_BUILD_ONLY=1 stops after the build, before any window opens.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BURNLIGHT_BUILD:-$root/build}"
demo="$build/demo"

"$root/tools/setup.sh"
echo "Building the program and the stand-in tools into $build ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what the demo runs: the tests, fuzzers and benchmarks are not needed.
cmake --build "$build" -j"$(nproc)" --target burnlight standin
[ "${BURNLIGHT_DEMO_BUILD_ONLY:-0}" = 1 ] && exit 0

# The devices listen on port 80 of 127.0.0.x, which needs root.
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
rm -rf "$demo"
mkdir -p "$demo"
$sudo python3 "$root/devicesim/demo.py" "$demo" "$build/devicesim/standin" > "$demo/devices.txt" &
devices=$!
trap '$sudo kill $devices 2>/dev/null || true; wait $devices 2>/dev/null || true' EXIT
until grep -q '^READY' "$demo/devices.txt" 2>/dev/null; do
    kill -0 $devices 2>/dev/null || { cat "$demo/devices.txt"; exit 1; }
    sleep 0.2
done
grep -v '^READY' "$demo/devices.txt"
[ "$(id -u)" -ne 0 ] && $sudo chown -R "$(id -u):$(id -g)" "$demo"

cd "$demo"
"$build/app/burnlight"
