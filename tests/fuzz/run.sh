#!/usr/bin/env bash
# Runs every fuzz target of a build for a bounded time, two at a time, each
# on a copy of its seed corpus; fails on any finding, whose input is kept.
#   run.sh BUILD_DIR [SECONDS]   (60 seconds for each target unless given)
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/jotbox-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

mapfile -t targets < <(find "$build/tests/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
[ "${#targets[@]}" -gt 0 ] || {
  echo "no fuzz targets in $build/tests/fuzz" >&2
  exit 1
}

# One target: its corpus copied, its findings and log kept under $work.
run_one() {
  local target=$1 name
  name=$(basename "$target")
  name=${name#fuzz_}
  mkdir -p "$work/$name/corpus" "$work/$name/findings"
  [ ! -d "$here/corpus/$name" ] || cp -R "$here/corpus/$name/." "$work/$name/corpus/"
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$name/findings/" "$work/$name/corpus" >"$work/$name/log" 2>&1; then
    echo "fuzz_$name: no finding in $seconds s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name/log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz_$name: FINDING" >&2
    tail -n 40 "$work/$name/log" >&2
    for finding in "$work/$name/findings"/*; do
      [ -f "$finding" ] || continue
      echo "input ($finding):" >&2
      od -An -tx1 -v "$finding" | head -n 20 >&2
    done
    return 1
  fi
}
export -f run_one
export work here seconds

printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'run_one "$1"' _ {}
