#!/usr/bin/env bash
# Builds Burnlight and runs the whole test suite offscreen: the plain build,
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, a
# short fuzz run of the output and trailer parsers, and a quick pass of the
# benchmarks so that they keep working (no targets enforced there), then the
# Windows lane (windows/lane.sh), which unpacks the Qt kit for Windows from
# shared/third_party when its cache folder lacks it; in CI (CI=true) a lane
# without a kit fails. Tests run in parallel, one per core: each test has its
# own block of device addresses and its own working folder.
# Packages are installed first; everything after runs in a network namespace
# of its own (lib_own_network in tools/lib.sh), as an ordinary user or as root alike.
# BURNLIGHT_TEST_PLAIN=1 runs the plain suite only.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BURNLIGHT_BUILD:-$root/build}"
# shellcheck source=tools/lib.sh
. "$root/tools/lib.sh"

if [ "${BURNLIGHT_OWN_NETWORK:-}" != 1 ]; then
    "$root/tools/setup.sh"
    [ "${BURNLIGHT_TEST_PLAIN:-0}" = 1 ] || "$root/windows/lane.sh" --install
fi
lib_own_network "$@"

# The scripts' lint first: it takes seconds and names the line.
(cd "$root" && git ls-files -z '*.sh' | xargs -0 shellcheck -x .ci/run)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && ctest --output-on-failure --timeout 600 -j"$(nproc)")

[ "${BURNLIGHT_TEST_PLAIN:-0}" = 1 ] && exit 0
"$root/tools/test-sanitized.sh"
"$root/fuzz/run.sh" --quick
BURNLIGHT_BUILD="$build" "$root/bench/run.sh" --quick
"$root/windows/lane.sh"
