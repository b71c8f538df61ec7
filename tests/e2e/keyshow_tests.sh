#!/usr/bin/env bash
# End-to-end tests of the terminal host with the keyshow program in a tmux
# pane.
#   keyshow_tests.sh CASE PATH-TO-KEYSHOW
set -euo pipefail
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"

case_name=$1
keyshow=$2

# The codes of the keys so far, as keyshow lists them on rows 5 to 24.
codes() { e2e_screen | sed -n '5,24p' | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

start_keyshow() {
  e2e_start "$@" "$keyshow"
  e2e_wait_for "KEYSHOW"
}

# Waits until keyshow has taken the given number of keys.
wait_for_count() { e2e_wait_match "COUNT $1\$"; }

end_keyshow() {
  e2e_keys C-x
  e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
}

expect_terminal_restored() {
  e2e_expect_equal "$(cat "$E2E_DIR/stty.before")" "$(cat "$E2E_DIR/stty.after")" "terminal modes after the run"
  e2e_expect_equal 0 "$(e2e_pane '#{alternate_on}')" "alternate screen after the run"
  e2e_expect_equal 1 "$(e2e_pane '#{cursor_flag}')" "cursor visible after the run"
  e2e_expect_equal 00 "$(e2e_pane '#{mouse_standard_flag}#{mouse_sgr_flag}')" "mouse reports after the run"
}

# Every key of the table, in one burst; ESC alone afterwards, since anything
# right behind it would make it the start of a sequence.
test_keys() {
  start_keyshow -t "$1"
  e2e_keys F1 F2 F3 F4 Up Down Left Right Home End PPage NPage IC DC \
    C-Left C-Right C-End M-c M-r BTab Enter Tab BSpace Space
  wait_for_count 24
  e2e_keys Escape
  wait_for_count 25
  e2e_expect_equal "-59 -60 -61 -62 -72 -80 -75 -77 -71 -79 -73 -81 -82 -83 -115 -116 -117 -46 -19 -15 13 9 8 32 27" \
    "$(codes)" "key codes under TERM=$1"
  end_keyshow
}

test_typed_characters() {
  start_keyshow
  # é £ and a box-drawing line have code page 437 codes; € and ← do not (or
  # only a control code's) and come in their nearest form, a key for each
  # of its characters.
  e2e_type "é£─€←a"
  e2e_keys C-s C-q 'C-\'
  wait_for_count 12
  e2e_expect_equal "130 156 196 69 85 82 60 45 97 19 17 28" "$(codes)" "typed characters"
  end_keyshow
}

# Control codes show as glyphs, code 0 as a blank; nothing else reaches the
# screen.
test_glyphs() {
  start_keyshow
  e2e_expect_equal "GLYPHS:☺←•♪◙ ⌂░─█é£:END" "$(e2e_row 3)" "glyph row"
  e2e_expect_equal "KEYSHOW  Ctrl-X ends" "$(e2e_row 1)" "title row"
  e2e_expect_equal "" "$(e2e_screen | sed -n '5,25p' | tr -d ' \n')" "rows below the header"
  end_keyshow
}

# The colour samples of row 2 (attributes 07 1E 4F 70 8C 01 09 00 0F 2A) as
# tmux holds them: each label with the SGR codes in force for it.
sample_colours() {
  e2e_screen_colours | sed -n 2p | sed 's/\x1b\[0m/\x1b[m/g' | cat -v
}

test_colours_16() {
  start_keyshow -t tmux-256color
  local row
  row=$(sample_colours)
  e2e_expect_contains "$row" '^[[93m^[[44m1E' "yellow on blue"
  e2e_expect_contains "$row" '^[[97m^[[41m4F' "bright white on red"
  e2e_expect_contains "$row" '^[[30m^[[47m70' "black on light grey"
  e2e_expect_contains "$row" '^[[5m^[[91m8C' "blinking bright red"
  e2e_expect_contains "$row" '^[[34m01' "blue"
  e2e_expect_contains "$row" '^[[94m09' "bright blue"
  e2e_expect_contains "$row" '^[[92m^[[42m2A' "bright green on green"
  end_keyshow
}

test_colours_8() {
  start_keyshow -t screen
  local row
  row=$(sample_colours)
  e2e_expect_contains "$row" '^[[1m^[[33m^[[44m1E' "bright foreground as bold"
  e2e_expect_contains "$row" '^[[30m^[[47m70' "black on light grey"
  e2e_expect_contains "$row" '^[[1;5m^[[31m8C' "blinking bright red"
  end_keyshow
}

test_monochrome() {
  start_keyshow -e NO_COLOR=1
  local row
  row=$(sample_colours)
  e2e_expect_equal "07 1E 4F 70 8C 01 09    0F 2A" "$(e2e_row 2)" "samples, 00 invisible"
  e2e_expect_contains "$row" '^[[7m70' "black on grey as reverse"
  e2e_expect_contains "$row" '^[[1;5m8C' "intensity as bold, blink"
  e2e_expect_contains "$row" '^[[4m01' "foreground 1 as underline"
  e2e_expect_contains "$row" '^[[1;4m09' "bright underline"
  # Only the default colours (39, 49) may appear.
  case $row in *[[\;][349][0-7]m*) e2e_fail "colours on a monochrome display: $row" ;; esac
  end_keyshow
}

test_resize() {
  start_keyshow
  e2e_keys F1
  wait_for_count 1
  e2e_resize 70 20
  e2e_wait_for "JOT-BOX needs a terminal of 80x25; this one is 70x20. Keys do nothing"
  e2e_expect_equal "                       until it is 80x25 again." "$(e2e_row 11)" "centred notice"
  e2e_expect_equal 2 "$(e2e_screen | grep -c .)" "lines on the small screen"
  # Keys typed behind the notice are dropped.
  e2e_keys F2 x Enter
  e2e_resize 30 8
  e2e_wait_for "80x25; this one is 30x8. Keys"
  e2e_expect_equal " JOT-BOX needs a terminal of|80x25; this one is 30x8. Keys| do nothing until it is 80x25|            again." \
    "$(e2e_screen | grep . | paste -sd '|')" "the notice wrapped to 30 columns"
  e2e_keys F3
  e2e_resize 80 25
  e2e_wait_for "KEYSHOW"
  e2e_wait_stable
  e2e_expect_equal "GLYPHS:☺←•♪◙ ⌂░─█é£:END" "$(e2e_row 3)" "glyph row after the resize"
  e2e_expect_equal "-59" "$(codes)" "codes after the resize"
  e2e_keys F2
  wait_for_count 2
  end_keyshow
}

test_interrupt() {
  start_keyshow
  e2e_expect_equal 1 "$(e2e_pane '#{alternate_on}')" "alternate screen while running"
  e2e_keys C-c
  e2e_expect_equal 130 "$(e2e_wait_exit)" "exit status after Ctrl-C"
  expect_terminal_restored
}

# Signal to keyshow itself, the runner's child.
test_signal() {
  local name=$1 status=$2
  start_keyshow
  local pid
  pid=$(e2e_pane_child -x jotbox_keyshow || true)
  [ -n "$pid" ] || e2e_fail "keyshow's process not found"
  kill -s "$name" "$pid"
  e2e_expect_equal "$status" "$(e2e_wait_exit)" "exit status after SIG$name"
  expect_terminal_restored
}

test_normal_exit() {
  start_keyshow
  e2e_keys IC
  wait_for_count 1
  e2e_log_output
  end_keyshow
  expect_terminal_restored
  # The terminal's own default shape is put back.
  e2e_expect_contains "$(e2e_output | cat -v)" '^[[0 q' "default cursor shape put back"
}

# After the first frame only what changed is sent: a key redraws the code
# rows' changed cells, never the whole screen.
test_only_changes() {
  start_keyshow
  e2e_keys a
  wait_for_count 1
  e2e_log_output
  e2e_keys b
  wait_for_count 2
  e2e_wait_stable
  local output
  output=$(e2e_output | cat -v)
  case $output in *'[2J'*) e2e_fail "the whole screen was repainted: $output" ;; esac
  [ "${#output}" -lt 100 ] || e2e_fail "too much sent for one key: $output"
  e2e_expect_contains "$output" "98" "the new code"
  end_keyshow
}

# The message of an error stop, or of a failure, is printed after the
# restore: on the normal screen, not the alternate one.
test_error_stop() {
  start_keyshow
  e2e_keys C-e
  e2e_expect_equal 3 "$(e2e_wait_exit)" "exit status of the error stop"
  expect_terminal_restored
  e2e_expect_contains "$(e2e_screen)" "keyshow: error stop on request" "message"
}

test_failure() {
  start_keyshow
  e2e_keys C-f
  e2e_expect_equal 2 "$(e2e_wait_exit)" "exit status of the failure"
  expect_terminal_restored
  e2e_expect_contains "$(e2e_screen)" "JOT-BOX failed: keyshow: failure on request" "message"
}

# Ctrl-Z under a job-control shell: the terminal is the shell's while keyshow
# is stopped, and fg brings the whole screen back.
test_suspend() {
  e2e_start_shell
  e2e_type "$keyshow"
  e2e_keys Enter
  e2e_wait_for "KEYSHOW"
  e2e_keys F3
  wait_for_count 1
  e2e_expect_equal 11 "$(e2e_pane '#{mouse_standard_flag}#{mouse_sgr_flag}')" "mouse reports while running"
  e2e_log_output
  e2e_keys C-z
  e2e_wait_for "Stopped"
  e2e_expect_equal 0 "$(e2e_pane '#{alternate_on}')" "alternate screen while stopped"
  e2e_expect_equal 1 "$(e2e_pane '#{cursor_flag}')" "cursor visible while stopped"
  e2e_expect_equal 00 "$(e2e_pane '#{mouse_standard_flag}#{mouse_sgr_flag}')" "mouse reports while stopped"
  e2e_expect_contains "$(e2e_output | od -An -c | tr -d ' \n')" '033[?2004l' "bracketed paste off on suspend"
  e2e_type "fg"
  e2e_keys Enter
  e2e_wait_for "KEYSHOW"
  e2e_wait_stable
  e2e_expect_equal 1 "$(e2e_pane '#{alternate_on}')" "alternate screen after fg"
  e2e_expect_equal 11 "$(e2e_pane '#{mouse_standard_flag}#{mouse_sgr_flag}')" "mouse reports after fg"
  e2e_expect_contains "$(e2e_output | od -An -c | tr -d ' \n' | sed 's/.*033\[?2004l//')" '033[?2004h' \
    "bracketed paste on again after fg"
  e2e_expect_equal "GLYPHS:☺←•♪◙ ⌂░─█é£:END" "$(e2e_row 3)" "screen repainted after fg"
  e2e_keys F4
  wait_for_count 2
  e2e_expect_equal "-61 -62" "$(codes)" "keys after fg"
  e2e_keys C-x
  e2e_wait_for '$ '
  e2e_expect_equal 0 "$(e2e_pane '#{alternate_on}')" "alternate screen after the end"
}

# tmux sends a paste in brackets once the program has turned the mode on:
# its text arrives as pasted characters, an ESC, a cursor key and a Ctrl-C
# in it dropped, a line break one 13 and a tab one blank; keys after it are
# keys again.
test_paste() {
  start_keyshow
  e2e_tmux set-buffer -b e2e -- $'ab\tc\x03d\x1b[Ae\x1bf\ng'
  e2e_tmux paste-buffer -p -b e2e -t e2e
  e2e_keys Up
  wait_for_count 10
  e2e_expect_equal "p97 p98 p32 p99 p100 p101 p102 p13 p103 -72" "$(codes)" "pasted characters"
  end_keyshow
  expect_terminal_restored
}

# Keys typed while the program is busy wait, in order.
test_busy_keys() {
  start_keyshow
  e2e_keys C-b
  e2e_keys F1 a b c Up x y z Enter
  wait_for_count 10
  e2e_expect_equal "2 -59 97 98 99 -72 120 121 122 13" "$(codes)" "keys typed while busy"
  end_keyshow
}

# Emptying the keyboard buffer also drops what the terminal holds unread.
test_discard() {
  start_keyshow
  e2e_keys C-d
  e2e_keys a b c F1
  e2e_wait_for "BUFFER EMPTIED"
  e2e_keys z
  wait_for_count 2
  e2e_expect_equal "4 122" "$(codes)" "keys after the flush"
  end_keyshow
}

# The numeric keypad in application mode, as the keypad-transmit string sets
# it, still types its characters.
test_keypad() {
  start_keyshow
  e2e_keys KPEnter KP- KP+ KP\* KP/ KP5 KP.
  wait_for_count 7
  e2e_expect_equal "13 45 43 42 47 53 46" "$(codes)" "keypad keys"
  end_keyshow
}

# Watching the keyboard as the main screen does (a flush after every step
# without a key) loses no ESC, whenever in the step it comes. The pauses
# before each ESC spread the tries over the 3-tick step.
test_escape_watched() {
  start_keyshow
  e2e_keys C-w
  wait_for_count 1
  local try want="23"
  for try in $(seq 1 12); do
    sleep "$(printf '0.%03d' $(((try * 37) % 165)))"
    e2e_keys Escape
    wait_for_count $((try + 1))
    want="$want 27"
  done
  e2e_expect_equal "$want" "$(codes)" "every ESC seen"
  end_keyshow
}

# A stand-in lp that keeps the job, notes its process id (its process group's
# too: it runs in a session of its own) and ends only once the test creates
# the file "release"; then it leaves the file "printed".
install_lp() {
  e2e_stand_in_lp <<EOF
echo \$\$ >"$E2E_DIR/lp.pid"
cat >"$E2E_DIR/job"
while [ ! -e "$E2E_DIR/release" ]; do sleep 0.02; done
touch "$E2E_DIR/printed"
EOF
}

wait_for_file() { e2e_wait_until "no file $1" test -e "$1"; }


# How often a process has gone to sleep of its own accord: it grows when a
# process blocked in poll is woken.
wakeups() { sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p' "/proc/$1/status"; }

group_gone() { ! kill -0 -- "-$1" 2>/dev/null; }

# Ctrl-C while lp runs ends lp, with all it started, and then the program.
test_print_interrupt() {
  install_lp
  # tmux sets PATH itself: env puts the stand-in first.
  e2e_start env "PATH=$E2E_DIR/bin:$PATH" "$keyshow"
  e2e_wait_for "KEYSHOW"
  e2e_keys C-l
  wait_for_count 1
  wait_for_file "$E2E_DIR/job"
  local lp_group
  lp_group=$(cat "$E2E_DIR/lp.pid")
  e2e_keys C-c
  e2e_expect_equal 130 "$(e2e_wait_exit)" "exit status after Ctrl-C during a job"
  expect_terminal_restored
  # The stand-in never ends by itself: only the program can have ended it.
  e2e_wait_until "lp's process group still runs" group_gone "$lp_group"
  [ ! -e "$E2E_DIR/printed" ] || e2e_fail "lp went on to the end"
}

# Ctrl-Z while lp runs: lp, in a session of its own, is not stopped; the
# program takes the signal but stops only once the job is done, and fg
# brings it back. The stand-in holds the job until the test lets it go, so
# the Ctrl-Z always comes in the middle of it.
test_print_suspend() {
  install_lp
  e2e_start_shell
  e2e_type "PATH=$E2E_DIR/bin:\$PATH $keyshow"
  e2e_keys Enter
  e2e_wait_for "KEYSHOW"
  e2e_keys C-l
  wait_for_count 1
  wait_for_file "$E2E_DIR/job"
  local program lp before
  program=$(e2e_pane_child -x jotbox_keyshow || true)
  [ -n "$program" ] || e2e_fail "keyshow's process not found"
  lp=$(cat "$E2E_DIR/lp.pid")
  # Blocked in poll for the job: only the signal can wake it.
  e2e_wait_until "keyshow does not wait for lp" test "$(e2e_process_state "$program")" = S
  before=$(wakeups "$program")
  e2e_keys C-z
  woken() { [ "$(wakeups "$program")" != "$before" ] && [ "$(e2e_process_state "$program")" != R ]; }
  e2e_wait_until "Ctrl-Z did not reach keyshow" woken
  # Stopped is T; running or sleeping (R, S) are both right here.
  [ "$(e2e_process_state "$program")" != T ] || e2e_fail "keyshow stopped while the job runs"
  [ "$(e2e_process_state "$lp")" != T ] || e2e_fail "lp stopped by Ctrl-Z"
  if e2e_screen_has "Stopped"; then e2e_fail "stopped in the middle of the job"; fi
  touch "$E2E_DIR/release"
  e2e_wait_for "Stopped"
  [ -e "$E2E_DIR/printed" ] || e2e_fail "stopped before the job was done"
  e2e_expect_equal T "$(e2e_process_state "$program")" "keyshow's state after the job"
  e2e_expect_equal "keyshow" "$(cat "$E2E_DIR/job")" "the printed job"
  e2e_type "fg"
  e2e_keys Enter
  e2e_wait_for "KEYSHOW"
  e2e_keys F4
  wait_for_count 2
  e2e_expect_equal "12 -62" "$(codes)" "keys after fg"
  e2e_keys C-x
  e2e_wait_for '$ '
}

test_cursor_shape_and_bell() {
  start_keyshow -t "$1"
  e2e_log_output
  e2e_keys IC
  wait_for_count 1
  e2e_keys IC
  wait_for_count 2
  e2e_keys C-g
  wait_for_count 3
  e2e_wait_stable
  local output
  output=$(e2e_output | cat -v)
  if [ "$1" = tmux-256color ]; then
    e2e_expect_contains "$output" '^[[1 q' "block cursor for insert"
    e2e_expect_contains "$output" '^[[3 q' "underline cursor for overtype"
  else
    case $output in *' q'*) e2e_fail "cursor shape sent to a terminal without Ss: $output" ;; esac
  fi
  e2e_expect_contains "$output" '^G' "bell"
  end_keyshow
}

test_no_terminal() {
  local status=0
  setsid -w "$keyshow" </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err" || status=$?
  e2e_expect_equal 1 "$status" "exit status without a terminal"
  e2e_expect_contains "$(cat "$E2E_DIR/err")" "needs a terminal" "message"
}

case $case_name in
  keys_screen) test_keys screen ;;
  keys_tmux256) test_keys tmux-256color ;;
  typed_characters) test_typed_characters ;;
  glyphs) test_glyphs ;;
  colours_16) test_colours_16 ;;
  colours_8) test_colours_8 ;;
  monochrome) test_monochrome ;;
  resize) test_resize ;;
  interrupt) test_interrupt ;;
  sigterm) test_signal TERM 143 ;;
  sighup) test_signal HUP 129 ;;
  normal_exit) test_normal_exit ;;
  only_changes) test_only_changes ;;
  error_stop) test_error_stop ;;
  failure) test_failure ;;
  suspend) test_suspend ;;
  paste) test_paste ;;
  busy_keys) test_busy_keys ;;
  discard) test_discard ;;
  keypad) test_keypad ;;
  escape_watched) test_escape_watched ;;
  print_interrupt) test_print_interrupt ;;
  print_suspend) test_print_suspend ;;
  cursor_shape_tmux256) test_cursor_shape_and_bell tmux-256color ;;
  cursor_shape_screen) test_cursor_shape_and_bell screen ;;
  no_terminal) test_no_terminal ;;
  *) e2e_unknown_case ;;
esac
e2e_pass
