#!/usr/bin/env bash
# Builds Burnlight with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite in that build. Qt's own libraries stay
# uninstrumented; any report from our code fails the test that caused it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BURNLIGHT_SANITIZE_BUILD:-$root/build-asan}"

"$root/tools/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBURNLIGHT_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure --timeout 900 -j"$(nproc)"
