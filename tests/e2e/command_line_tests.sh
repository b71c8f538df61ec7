#!/usr/bin/env bash
# The real binary's command line: --help, --version and a stray argument
# answer at once, without a terminal (standard input and output are files,
# where the full-screen program would refuse to start).
#   command_line_tests.sh PATH-TO-JOTBOX PROJECT-VERSION
set -euo pipefail
jotbox=$1
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/jotbox-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# run ARG...: the exit status in $status, the outputs in $work/out and $work/err.
run() {
  status=0
  "$jotbox" "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
}

for option in --help -h; do
  run "$option"
  [ "$status" -eq 0 ] || fail "$option: exit status $status"
  [ -s "$work/err" ] && fail "$option wrote to standard error: $(cat "$work/err")"
  head -n 1 "$work/out" | grep -q '^Usage: jotbox' || fail "$option: no usage line"
  grep -q $'\e' "$work/out" && fail "$option sent an escape sequence"
  for word in TERM NO_COLOR ESCDELAY LPDEST PRINTER; do
    grep -qw "$word" "$work/out" || fail "$option does not mention $word"
  done
done

run --version
[ "$status" -eq 0 ] || fail "--version: exit status $status"
[ "$(head -n 1 "$work/out")" = "jotbox $version" ] || fail "--version printed [$(cat "$work/out")]"
# The copyright it states is the licence file's.
licence=$(dirname "$0")/../../LICENSE
copyright=$(grep -m 1 '^Copyright (c) ' "$licence" | sed 's/^Copyright (c) //')
[ -n "$copyright" ] || fail "no copyright line in $licence"
grep -qxF "Copyright (C) $copyright" "$work/out" || fail "--version does not state [Copyright (C) $copyright]: $(cat "$work/out")"

for argument in note1.jbx --bogus -x "--help extra"; do
  # shellcheck disable=SC2086 # "--help extra" is two arguments
  run $argument
  [ "$status" -eq 2 ] || fail "$argument: exit status $status, not 2"
  [ -s "$work/out" ] && fail "$argument wrote to standard output"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$argument: not one line on standard error: $(cat "$work/err")"
  grep -q -- "--help" "$work/err" || fail "$argument: the message does not point at --help"
done

# An answer that cannot be written is not a success.
if [ -w /dev/full ]; then
  status=0
  "$jotbox" --help >/dev/full 2>"$work/err" || status=$?
  [ "$status" -ne 0 ] || fail "--help into a full device reported success"
  grep -q "cannot write" "$work/err" || fail "--help into a full device said nothing: $(cat "$work/err")"
fi
echo PASS
