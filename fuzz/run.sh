#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a fixed
# number of executions, starting from its stored seeds.
#   fuzz/run.sh            1,000,000 executions per target
#   fuzz/run.sh --quick    a short run, as CI does
#   FUZZ_RUNS=N fuzz/run.sh
# A failing input is written to fuzz/regressions/<target>/, where the replay
# tests (CTest fuzz_replay_*) keep running it in every build from then on.
# New interesting inputs go to a scratch corpus, never into the repository.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BURNLIGHT_FUZZ_BUILD:-$root/build-fuzz}"
runs="${FUZZ_RUNS:-1000000}"
[ "${1:-}" = "--quick" ] && runs="${FUZZ_RUNS:-20000}"
targets=(arp_output flash_output line_reader trailer)

cxx="$(command -v clang++-14 || command -v clang++ || true)"
[ -n "$cxx" ] || { echo "fuzz: clang++ not found (tools/setup.sh installs clang-14)" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBURNLIGHT_FUZZ=ON >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}" >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen
# Leaks are looked for by the sanitized test run; here each input would pay
# for a leak check of the whole process.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
printf '%-14s %12s %9s\n' target executions findings
for target in "${targets[@]}"; do
    regressions="$root/fuzz/regressions/$target"
    mkdir -p "$regressions" "$scratch/$target"
    before=$(find "$regressions" -type f ! -name .keep | wc -l)
    log="$scratch/$target.log"
    rc=0
    "$build/fuzz/fuzz_$target" -runs="$runs" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$regressions/" \
        "$scratch/$target" "$root/fuzz/corpus/$target" >"$log" 2>&1 || rc=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    after=$(find "$regressions" -type f ! -name .keep | wc -l)
    findings=$((after - before))
    printf '%-14s %12s %9s\n' "$target" "${executions:-?}" "$findings"
    if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then
        status=1
        grep -E 'check failed|ERROR|SUMMARY|Test unit written' "$log" | head -20 >&2 || tail -20 "$log" >&2
    fi
done
exit $status
