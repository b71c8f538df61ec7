#!/usr/bin/env bash
# Runs every fuzz target of a build made with -DJOTBOX_FUZZ=ON for SECONDS
# each (60 by default), from its seed corpus in tests/fuzz/corpus/NAME (not
# changed: what a run finds goes to a copy). A crash, a sanitizer's report or
# a failed check fails the run and leaves the input in BUILD_DIR/fuzz-NAME.
#   tests/fuzz/run.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:?usage: tests/fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
targets=("$build"/tests/fuzz/fuzz_*)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build: configure it with -DJOTBOX_FUZZ=ON" >&2; exit 1; }
for target in "${targets[@]}"; do
  name=${target##*/fuzz_}
  work="$build/fuzz-$name"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  cp -r "$here/corpus/$name/." "$work/corpus/" 2>/dev/null || true
  echo "fuzz_$name: $seconds s"
  # Inputs up to one byte past the loader's limit.
  "$target" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" >"$work/log" 2>&1 || {
    tail -n 60 "$work/log"
    echo "fuzz_$name failed; the input is in $work" >&2
    exit 1
  }
  grep -E '^stat::number_of_executed_units' "$work/log" || true
done
