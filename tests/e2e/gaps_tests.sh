#!/usr/bin/env bash
# End-to-end tests of the whole program in a real tmux pane: the terminal's
# modes as tmux holds them after the program, and a printing failure.
#   gaps_tests.sh CASE PATH-TO-JOTBOX
set -euo pipefail
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"

case_name=$1
jotbox=$2

# tmux's view of the modes the program sets: keypad transmit (application
# keypad and cursor keys), the alternate screen, the hidden cursor.
modes() { e2e_pane '#{keypad_flag} #{keypad_cursor_flag} #{alternate_on} #{cursor_flag}'; }

case $case_name in
  modes)
    e2e_start_at_main_screen "Modes" "$jotbox"
    e2e_expect_equal "1 1 1 0" "$(modes)" "keypad, cursor keys, alternate screen, cursor while running"
    e2e_keys F1
    e2e_wait_for "Use Arrow Keys to Move"
    e2e_keys C-c
    # The shell reports 130 whether the program exits with it or dies by SIGINT.
    e2e_expect_equal 130 "$(e2e_wait_exit)" "exit status after Ctrl-C"
    e2e_expect_equal "0 0 0 1" "$(modes)" "keypad, cursor keys, alternate screen, cursor after the end"
    e2e_expect_equal "$(cat "$E2E_DIR/stty.before")" "$(cat "$E2E_DIR/stty.after")" "terminal modes"
    ;;

  print_failure)
    # A stand-in lp that refuses every job.
    e2e_stand_in_lp <<'LP'
cat >/dev/null
echo "lp: no printer" >&2
exit 1
LP
    printf '%1040s\r\n' "a note to print" | tr ' ' n >"$E2E_WORK/note1.jbx"
    e2e_start_at_main_screen "Modes" env "PATH=$E2E_DIR/bin:$PATH" "$jotbox"
    e2e_view_first_note
    e2e_keys p
    e2e_expect_equal 2 "$(e2e_wait_exit)" "exit status of a printing failure"
    e2e_expect_equal "0 0 0 1" "$(modes)" "keypad, cursor keys, alternate screen, cursor after the end"
    e2e_expect_equal "$(cat "$E2E_DIR/stty.before")" "$(cat "$E2E_DIR/stty.after")" "terminal modes"
    # The message comes after the restore: on the normal screen, where it stays.
    e2e_expect_contains "$(e2e_screen)" "lp: no printer" "the printer's message"
    [ -f "$E2E_WORK/note1.jbx" ] || e2e_fail "the note went with the failure"
    ;;

  *) e2e_unknown_case ;;
esac
e2e_pass
