#!/bin/sh
# Runs every benchmark against the build in BUILD_DIR and prints one table of
# the goals, the figures measured and whether each goal is met.
#
#   bench/run-all.sh BUILD_DIR        (make bench runs it on build-bench)
#
# The in-process figures come from memobar_bench (Google Benchmark); start-up
# and memory from bench/startup.py, which runs the real memobar and the bare
# bar on their own Xvfb with openbox. Both write JSON into BUILD_DIR/bench-results,
# and bench/report.py turns the two files into the table.
set -eu

build=${1:?usage: bench/run-all.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
results=$build/bench-results
mkdir -p "$results"

# Notes are read in a UTF-8 locale, as on a current desktop.
export LC_ALL=C.UTF-8
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"

echo "== in-process benchmarks (memobar_bench)"
"$build/memobar_bench" --benchmark_out="$results/inprocess.json" --benchmark_out_format=json \
    ${MEMOBAR_BENCH_ARGS:-}

echo
echo "== start-up and memory (bench/startup.py)"
python3 "$here/startup.py" "$build" --json "$results/startup.json" ${MEMOBAR_STARTUP_ARGS:-}

echo
python3 "$here/report.py" "$results/inprocess.json" "$results/startup.json" | tee "$results/table.md"
