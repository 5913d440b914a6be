#!/usr/bin/env bash
# Builds Burnlight with its benchmark probes and prints each measured ratio
# against its target. Pass --quick for tiny sizes and no enforced targets.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BURNLIGHT_BUILD:-$root/build}"

"$root/tools/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target burnlight bench_startup bench_floor bench_testfile bench_flood bench_flood_tool
exec python3 "$root/bench/run.py" "$build" "$@"
