#!/usr/bin/env bash
# Runs the whole test suite three times in a row while a CPU load of twice the core count runs
# beside it, and prints each run's failures. Not part of CI: it shows whether a test depends on
# timing or on a quiet machine.
#
#   bash scripts/stress-test.sh [build-dir] [runs]
#
# The build directory (default: build) must already be built. Each run's full output is kept in
# <build-dir>/stress-logs/run-N.log. Exits non-zero when any run had a failure.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build=${1:-build}
runs=${2:-3}
cores=$(nproc)
jobs=${JOBS:-$cores}

if [[ ! -f "$build/CTestTestfile.cmake" ]]; then
    echo "stress-test: $build holds no configured build (run: make build)" >&2
    exit 2
fi

# The load: one busy loop per slot, each its own process, ended by its id when the script ends.
load_pids=()
stop_load() {
    for pid in "${load_pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${load_pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    load_pids=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM

for ((i = 0; i < 2 * cores; ++i)); do
    sh -c 'while :; do :; done' &
    load_pids+=("$!")
done
echo "stress-test: ${#load_pids[@]} busy loops on $cores cores; ctest -j $jobs; $runs runs"

logs="$build/stress-logs"
mkdir -p "$logs"
failed_runs=0
for ((run = 1; run <= runs; ++run)); do
    log="$logs/run-$run.log"
    start=$(date +%s)
    (cd "$build" && ctest --output-on-failure -j "$jobs") >"$log" 2>&1
    status=$?
    seconds=$(($(date +%s) - start))
    summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary (ctest exit $status)")
    echo "run $run: $summary, ${seconds}s"
    if [[ $status -ne 0 ]]; then
        failed_runs=$((failed_runs + 1))
        # ctest lists the failed tests after "The following tests FAILED:".
        sed -n '/^The following tests FAILED:/,$p' "$log" | sed '1d;/^Errors while running CTest/d;s/^/    /'
        # The failing checks themselves, as QTest and Qt Quick Test print them.
        grep -E '^(FAIL!|   Loc:)' "$log" | head -40 | sed 's/^/    /'
    fi
done

echo "stress-test: $failed_runs of $runs runs had failures (logs in $logs)"
[[ $failed_runs -eq 0 ]]
