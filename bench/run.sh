#!/usr/bin/env bash
# Builds Burnlight with its benchmark probes and prints each measured ratio
# against its target. Pass --quick for tiny sizes and no enforced targets.
# The long day's simulated device listens on port 80 of a loopback address:
# once the packages are in, everything runs in a network namespace of its
# own (lib_own_network in tools/lib.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BURNLIGHT_BUILD:-$root/build}"
# shellcheck source=tools/lib.sh
. "$root/tools/lib.sh"

[ "${BURNLIGHT_OWN_NETWORK:-}" = 1 ] || "$root/tools/setup.sh"
lib_own_network "$@"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target burnlight standin bench_startup bench_floor bench_testfile bench_flood bench_flood_tool \
    bench_longday
exec python3 "$root/bench/run.py" "$build" "$@"
