#!/usr/bin/env bash
# Builds the program with its benchmarks and measures it: first the tables of
# the program in a pseudo-terminal (bytes per step beside a curses program
# drawing the same screens, CPU share, start time, memory), then the latency
# of a typed key and of a paste beside raw cat and nano, then the Google
# Benchmark cases of the hot paths, then the goal verdicts again.
#
#   bench/run.sh [SECONDS]
#
# SECONDS is the length of each CPU measurement (default 60); the three runs
# of each go at the same time. The byte figures take at least 125 marquee
# steps (about 21 s) however short SECONDS is. The run fails when the frames
# found in the output are not the bytes the renderer gives for the steps.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${JOTBOX_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DJOTBOX_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target jotbox jotbox_curses_peer jotbox_pty_bench jotbox_latency_bench \
  jotbox_benchmarks >/dev/null
table=$("$build/bench/jotbox_pty_bench" --seconds "$seconds")
printf '%s\n\n' "$table"
"$build/bench/jotbox_latency_bench"
"$build/bench/jotbox_benchmarks" --benchmark_min_time=0.5
echo
# The goals table: its title, a blank line, the rows up to the next blank line.
awk '/^Goals:/ { on = 1 } on && /^$/ && blanks++ { exit } on' <<<"$table"
