#!/usr/bin/env bash
# The real binary's command line: --help, --version and a stray argument
# answer at once, without a terminal (standard input and output are files,
# where the full-screen program would refuse to start).
#   command_line_tests.sh CASE PATH-TO-JOTBOX PROJECT-VERSION
set -euo pipefail
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"

case_name=$1
jotbox=$2
version=$3

# run ARG...: the exit status in $status, the outputs in $E2E_DIR/out and $E2E_DIR/err.
run() {
  status=0
  "$jotbox" "$@" </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err" || status=$?
}

case $case_name in
  help)
    for option in --help -h; do
      run "$option"
      e2e_expect_equal 0 "$status" "$option: exit status"
      [ ! -s "$E2E_DIR/err" ] || e2e_fail "$option wrote to standard error: $(cat "$E2E_DIR/err")"
      head -n 1 "$E2E_DIR/out" | grep -q '^Usage: jotbox' || e2e_fail "$option: no usage line"
      if grep -q $'\e' "$E2E_DIR/out"; then e2e_fail "$option sent an escape sequence"; fi
      for word in TERM NO_COLOR ESCDELAY LPDEST PRINTER; do
        grep -qw "$word" "$E2E_DIR/out" || e2e_fail "$option does not mention $word"
      done
    done
    ;;

  version)
    run --version
    e2e_expect_equal 0 "$status" "--version: exit status"
    e2e_expect_equal "jotbox $version" "$(head -n 1 "$E2E_DIR/out")" "--version"
    # The copyright it states is the licence file's.
    licence=$(dirname "$0")/../../LICENSE
    copyright=$(grep -m 1 '^Copyright (c) ' "$licence" | sed 's/^Copyright (c) //')
    [ -n "$copyright" ] || e2e_fail "no copyright line in $licence"
    grep -qxF "Copyright (C) $copyright" "$E2E_DIR/out" ||
      e2e_fail "--version does not state [Copyright (C) $copyright]: $(cat "$E2E_DIR/out")"
    ;;

  stray_argument)
    for argument in note1.jbx --bogus -x "--help extra"; do
      # shellcheck disable=SC2086 # "--help extra" is two arguments
      run $argument
      e2e_expect_equal 2 "$status" "$argument: exit status"
      [ ! -s "$E2E_DIR/out" ] || e2e_fail "$argument wrote to standard output"
      e2e_expect_equal 1 "$(wc -l <"$E2E_DIR/err")" "$argument: lines on standard error"
      grep -q -- "--help" "$E2E_DIR/err" || e2e_fail "$argument: the message does not point at --help"
    done
    ;;

  # An answer that cannot be written is not a success.
  full_device)
    [ -w /dev/full ] || e2e_skip "no /dev/full here"
    status=0
    "$jotbox" --help >/dev/full 2>"$E2E_DIR/err" || status=$?
    [ "$status" -ne 0 ] || e2e_fail "--help into a full device reported success"
    grep -q "cannot write" "$E2E_DIR/err" || e2e_fail "--help into a full device said nothing: $(cat "$E2E_DIR/err")"
    ;;

  *) e2e_unknown_case ;;
esac
e2e_pass
