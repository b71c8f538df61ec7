#!/usr/bin/env bash
# End-to-end tests of how the program ends and leaves the terminal: job
# control from an interactive shell, a shell loop around it, a terminal
# without an alternate screen.
#   terminal_end_tests.sh CASE PATH-TO-JOTBOX
set -euo pipefail
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"

case_name=$1
jotbox=$2

# Runs the program from the pane's shell and waits for its title screen.
start_from_shell() {
  e2e_type "$1"
  e2e_keys Enter
  e2e_past_splash
}

stop_with_ctrl_z() {
  e2e_keys C-z
  e2e_wait_for "Stopped"
}

# The shell's own report of how a job ended. Bash can miss the end of a job
# it has just signalled when the end comes late (a busy machine), and lists
# it as stopped until it next waits for a command of its own: an external
# command first makes it collect the job.
jobs_line() {
  e2e_type "env true; jobs; echo jobs-listed"
  e2e_keys Enter
  e2e_wait_match "^jobs-listed"
}

# The program as a child of the pane's shell: other tests run the same binary
# at the same time.
pane_jotbox() { e2e_pane_child -f "^$jotbox\$"; }

no_jotbox_left() { ! pane_jotbox >/dev/null; }

# The program's process state letter (T: stopped).
jotbox_state() { e2e_process_state "$(pane_jotbox | head -n 1)"; }

jotbox_running() { local state; state=$(jotbox_state); [ -n "$state" ] && [ "$state" != T ]; }

# A program that touched the terminal from the background is stopped at
# once by SIGTTOU: a second without that stop is the evidence.
expect_not_stopped_for_a_second() {
  local deadline=$(($(date +%s%N) + 1000000000))
  while [ "$(date +%s%N)" -lt "$deadline" ]; do
    [ "$(jotbox_state)" != T ] || e2e_fail "the program touched the terminal from the background and was stopped"
    sleep 0.05
  done
}

case $case_name in
  kill_stopped)
    # The shell's kill sends SIGTERM, then SIGCONT: the program ends at once
    # instead of waking in the background and being stopped again.
    e2e_start_shell
    start_from_shell "$jotbox"
    stop_with_ctrl_z
    e2e_type "kill %1"
    e2e_keys Enter
    e2e_wait_until "the stopped program does not end" no_jotbox_left
    jobs_line
    e2e_wait_for "Terminated"
    e2e_expect_equal 0 "$(e2e_pane '#{alternate_on}')" "alternate screen after the end"
    e2e_expect_equal 1 "$(e2e_pane '#{cursor_flag}')" "cursor visible after the end"
    ;;
  hang_up_stopped)
    # Closing the terminal of a stopped program: the shell sends it SIGHUP,
    # SIGTERM and SIGCONT. The note being written is saved as a new note file,
    # as a hang-up saves it, for standard error went with the terminal.
    e2e_start_shell
    start_from_shell "$jotbox"
    e2e_enter_message "Closed"
    e2e_keys Space
    e2e_wait_for "Post Your Note"
    e2e_type "stopped then hup"
    e2e_wait_for "stopped then hup"
    pid=$(pane_jotbox | head -n 1)
    stop_with_ctrl_z
    e2e_tmux kill-session -t e2e
    e2e_wait_until "the stopped program does not end" test ! -e "/proc/$pid"
    [ -f "$E2E_WORK/note1.jbx" ] || e2e_fail "no note file was saved: $(ls -A "$E2E_WORK")"
    e2e_expect_equal 1042 "$(stat -c %s "$E2E_WORK/note1.jbx")" "note size"
    e2e_expect_contains "$(cat "$E2E_WORK/note1.jbx")" "stopped then hup" "the saved note"
    ;;
  continued_in_background)
    # Continued in the background it waits, untouched terminal and all, and
    # comes back with fg.
    e2e_start_shell
    start_from_shell "$jotbox"
    stop_with_ctrl_z
    e2e_type "bg"
    e2e_keys Enter
    e2e_wait_until "the program is not continued" jotbox_running
    expect_not_stopped_for_a_second
    e2e_expect_equal 0 "$(e2e_pane '#{alternate_on}')" "alternate screen while in the background"
    e2e_type "fg"
    e2e_keys Enter
    e2e_wait_for "Type in the Message"
    e2e_expect_equal 1 "$(e2e_pane '#{alternate_on}')" "alternate screen after fg"
    e2e_keys C-c
    e2e_wait_until "the program does not end on Ctrl-C" no_jotbox_left
    ;;
  shell_loop)
    # Ctrl-C ends the program by SIGINT, so the shell ends the loop too.
    e2e_start_shell
    start_from_shell "for i in 1 2; do $jotbox; done"
    e2e_keys C-c
    e2e_wait_until "the program does not end on Ctrl-C" no_jotbox_left
    e2e_type "echo after-loop-\$i"
    e2e_keys Enter
    e2e_wait_for "after-loop-1"
    ;;
  in_a_script)
    # The terminal's signal keys are read as keys, yet they still signal the
    # whole job, as the terminal does: Ctrl-Z stops the script around the
    # program too, so the shell gets the terminal back, and Ctrl-C ends it
    # there instead of letting it go on to its next command.
    e2e_start_shell
    start_from_shell "sh -c '$jotbox; echo after-the-program'"
    stop_with_ctrl_z
    e2e_type "fg"
    e2e_keys Enter
    e2e_wait_for "Type in the Message"
    e2e_keys C-c
    e2e_wait_until "the program does not end on Ctrl-C" no_jotbox_left
    e2e_type "echo script-status-\$?"
    e2e_keys Enter
    e2e_wait_match "^script-status-[0-9]"
    e2e_expect_contains "$(e2e_screen)" "script-status-130" "the script's status"
    ! e2e_screen | grep -qx "after-the-program *" || e2e_fail "the script went on after Ctrl-C"
    ;;
  no_alternate_screen)
    # vt100 has no alternate screen: the program leaves a blank screen with
    # the cursor at its top left, not its frame under the shell's prompt.
    e2e_start_at_main_screen "a message" -t vt100 "$jotbox"
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    e2e_expect_equal "" "$(e2e_screen | tr -d ' \n')" "the screen after the end"
    e2e_expect_equal "0,0" "$(e2e_pane '#{cursor_x},#{cursor_y}')" "the cursor after the end"
    ;;
  *) e2e_unknown_case ;;
esac
e2e_pass
