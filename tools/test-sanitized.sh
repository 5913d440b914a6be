#!/usr/bin/env bash
# Builds Burnlight with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite in that build. Qt's own libraries stay
# uninstrumented; any report from our code fails the test that caused it.
# Like tools/test.sh it installs packages first and runs the rest in a
# network namespace of its own (lib_own_network in tools/lib.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BURNLIGHT_SANITIZE_BUILD:-$root/build-asan}"
# shellcheck source=tools/lib.sh
. "$root/tools/lib.sh"

[ "${BURNLIGHT_OWN_NETWORK:-}" = 1 ] || "$root/tools/setup.sh"
lib_own_network "$@"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBURNLIGHT_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure --timeout 900 -j"$(nproc)"
