#!/bin/sh
# Runs every fuzz target of a fuzz build for a bounded time.
#
#   tools/run-fuzzers.sh BUILD_DIR SECONDS
#
# Each target in BUILD_DIR/fuzz starts from its seed corpus in fuzz/corpus/
# (copied, so that the tree's seeds stay as they are) and runs for SECONDS.
# One line per target is printed: its executions and the size of its corpus.
# A crash, a leak or a sanitizer report fails the run; the end of the
# target's log and the input that crashed it are printed then. The logs and
# crashing inputs are kept in BUILD_DIR/fuzz/runs.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
build=$1
seconds=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
targets="fuzz_strtoint fuzz_initext fuzz_memotext fuzz_wtf8"
runs="$build/fuzz/runs"
mkdir -p "$runs"

failed=0
for target in $targets; do
    program="$build/fuzz/$target"
    if [ ! -x "$program" ]; then
        echo "$target: not built ($program is missing)" >&2
        failed=1
        continue
    fi
    corpus="$runs/$target.corpus"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp "$source_dir/fuzz/corpus/$target"/* "$corpus/"
    log="$runs/$target.log"
    rm -f "$runs/$target-"*
    status=0
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
        "$program" -max_total_time="$seconds" -print_final_stats=1 -timeout=25 -rss_limit_mb=4096 \
        -artifact_prefix="$runs/$target-" "$corpus" >"$log" 2>&1 || status=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    size=$(ls "$corpus" | wc -l)
    if [ "$status" -eq 0 ]; then
        echo "$target: ${execs:-?} executions in ${seconds}s, corpus $size inputs, no crash"
    else
        failed=1
        echo "$target: FAILED (exit status $status) after ${execs:-?} executions; end of $log:"
        tail -n 40 "$log"
        for artifact in "$runs/$target-"*; do
            [ -e "$artifact" ] || continue
            echo "input that failed: $artifact"
            od -A d -t x1 "$artifact" | head -n 8
        done
    fi
done
exit "$failed"
