#!/usr/bin/env bash
# Builds the program with its benchmarks and measures it: first the table of
# the program in a pseudo-terminal (bytes per frame, CPU share, start time,
# memory), then the Google Benchmark cases of the hot paths.
#
#   bench/run.sh [SECONDS]
#
# SECONDS is the length of each CPU measurement (default 60); the three runs
# of each go at the same time, so the whole takes a little over SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${JOTBOX_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DJOTBOX_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target jotbox jotbox_pty_bench jotbox_benchmarks >/dev/null
"$build/bench/jotbox_pty_bench" --seconds "$seconds"
echo
"$build/bench/jotbox_benchmarks" --benchmark_min_time=0.5
