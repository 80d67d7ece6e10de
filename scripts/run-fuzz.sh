#!/usr/bin/env bash
# Runs every fuzz target of a TIDEWARDEN_FUZZ build for a number of seconds each, JOBS at a
# time. Each starts from its seed corpus in tests/fuzz/corpus and keeps what it finds in
# BUILD/fuzz-corpus, so the repository's seeds stay as they are; a crash or a broken
# property leaves its input in BUILD/fuzz-artifacts. Exits non-zero when any target failed.
# Usage: scripts/run-fuzz.sh BUILD SECONDS JOBS
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1 seconds=$2 jobs=$3

mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"
run_one() {
    local build=$1 seconds=$2 target=$3
    mkdir -p "$build/fuzz-corpus/$target"
    if "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-" \
        "$build/fuzz-corpus/$target" "tests/fuzz/corpus/$target" \
        >"$build/fuzz-logs/$target.log" 2>&1; then
        echo "$target: $(grep -o 'stat::number_of_executed_units: *[0-9]*' \
            "$build/fuzz-logs/$target.log" | grep -o '[0-9]*$') inputs, no failure"
    else
        echo "$target: FAILED (log: $build/fuzz-logs/$target.log)"
        tail -n 40 "$build/fuzz-logs/$target.log"
        return 1
    fi
}
export -f run_one
xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ "$build" "$seconds" {} <"$build/fuzz-targets.txt"
