#!/usr/bin/env bash
# End-to-end tests of the keyboard in real terminals on a virtual X display:
# kitty, which speaks the progressive keyboard protocol, and xterm, which
# does not. xdotool presses the keys on the X display, so the terminal
# itself encodes them.
#   x_terminal_tests.sh CASE PATH-TO-JOTBOX PATH-TO-KEYSHOW
# Cases: kitty_keys, kitty_escape, kitty_suspend, xterm_keys.
set -euo pipefail
# A terminal on a display of its own starts slower than a tmux pane.
E2E_TIMEOUT=${E2E_TIMEOUT:-20}
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"

case_name=$1
jotbox=$(realpath "$2")
keyshow=$(realpath "$3")

for tool in Xvfb xdotool kitty xterm; do
  command -v "$tool" >/dev/null 2>&1 || e2e_skip "$tool is not installed"
done

pids=()
x_teardown() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  e2e_teardown
}
e2e_on_exit x_teardown

# What a failure shows: kitty's screen as last read, when there is one.
e2e_screen() { cat "$E2E_DIR/screen" 2>/dev/null || true; }

now_ns() { date +%s%N; }

start_display() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$E2E_DIR/display" >"$E2E_DIR/xvfb.log" 2>&1 &
  pids+=($!)
  e2e_wait_until "Xvfb did not start" test -s "$E2E_DIR/display"
  export DISPLAY=":$(cat "$E2E_DIR/display")"
}

# $E2E_DIR/ask.sh FILE: the terminal's answer to the keyboard protocol's
# question (CSI ? flags u, then the device attributes) into FILE.
write_question() {
  {
    echo '#!/usr/bin/env bash'
    echo "stty raw -echo; printf '\\e[?u\\e[c'; IFS= read -r -d c -t 3 reply; stty sane"
    echo "printf '%q\\n' \"\$reply\" > \"\$1\""
  } >"$E2E_DIR/ask.sh"
}

# The script the terminal runs: the program with the environment given,
# its exit status into $E2E_DIR/status, then the terminal's answer to the
# question into $E2E_DIR/flags, and a pause so that the window stays.
write_runner() {
  write_question
  {
    echo '#!/usr/bin/env bash'
    echo "cd '$E2E_DIR'"
    echo "tty > '$E2E_DIR/tty'"
    printf '%q ' env "$@"
    echo
    echo "echo \$? > '$E2E_DIR/status'"
    echo "bash '$E2E_DIR/ask.sh' '$E2E_DIR/flags'"
    echo "sleep 60"
  } >"$E2E_DIR/run.sh"
  chmod +x "$E2E_DIR/run.sh"
}

start_kitty() {
  write_runner "$@"
  LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o allow_remote_control=yes --listen-on "unix:$E2E_DIR/kitty.sock" \
    -o initial_window_width=100c -o initial_window_height=30c "$E2E_DIR/run.sh" >"$E2E_DIR/kitty.log" 2>&1 &
  pids+=($!)
  focus_window kitty
}

# kitty with a shell of job control in it, whose lines kitty_run types.
start_kitty_shell() {
  write_question
  (cd "$E2E_DIR" && LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o allow_remote_control=yes \
    --listen-on "unix:$E2E_DIR/kitty.sock" -o initial_window_width=100c -o initial_window_height=30c \
    env PS1='$ ' bash --norc --noprofile -i >"$E2E_DIR/kitty.log" 2>&1) &
  pids+=($!)
  focus_window kitty
  kitty_wait_for '$ '
}
kitty_run() { kitty @ --to "unix:$E2E_DIR/kitty.sock" send-text -- "$1"$'\r'; }

start_xterm() {
  write_runner "$@"
  xterm -geometry 100x30 -e "$E2E_DIR/run.sh" >"$E2E_DIR/xterm.log" 2>&1 &
  pids+=($!)
  focus_window xterm
}

# Key presses go to the window that has the focus: there is no window
# manager to give it. A window takes the focus only once it is shown.
take_focus() {
  local window
  window=$(xdotool search --onlyvisible --class "$1" 2>/dev/null | tail -n 1)
  [ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null
}
focus_window() { e2e_wait_until "no $1 window took the focus" take_focus "$1"; }

kitty_screen() { kitty @ --to "unix:$E2E_DIR/kitty.sock" get-text >"$E2E_DIR/screen" 2>/dev/null; }
kitty_shows() { kitty_screen && grep -qF -- "$1" "$E2E_DIR/screen"; }
kitty_wait_for() { e2e_wait_until "the screen never showed: $1" kitty_shows "$1"; }

# The program has set its raw modes: keys typed now are its own.
program_owns_tty() { [ -s "$E2E_DIR/tty" ] && stty -F "$(cat "$E2E_DIR/tty")" -a 2>/dev/null | grep -q -- '-icanon'; }

program_ended() { [ -s "$E2E_DIR/status" ]; }

wait_for_flags() { e2e_wait_until "the terminal did not answer after the program" test -s "$E2E_DIR/flags"; }

# FILE holds the answer of a terminal whose keyboard mode is not pushed.
expect_not_pushed() {
  case $(cat "$1") in *'[?0u'*) ;; *) e2e_fail "$2: the keyboard mode was left pushed: $(cat "$1")" ;; esac
}

# keyshow's count of the keys it got (its row 4: LAST code COUNT n).
keyshow_count() { kitty_screen && sed -n 's/^LAST .* COUNT \([0-9]*\).*/\1/p' "$E2E_DIR/screen"; }
keyshow_counted() { [ "$(keyshow_count)" = "$1" ]; }

# ESC with a lone-ESC wait of a minute (ESCDELAY=60000) until one comes
# back at once: sent as CSI 27 u, once keyshow has pushed the mode. An ESC
# pressed before that is held, and goes out as the ESC key when the next
# one comes.
escape_until_pushed() {
  local pressed=0 deadline=$(($(now_ns) + E2E_TIMEOUT * 1000000000)) step_end
  while :; do
    xdotool key Escape
    pressed=$((pressed + 1))
    step_end=$(($(now_ns) + 2000000000))
    until keyshow_counted "$pressed"; do
      [ "$(now_ns)" -lt "$step_end" ] || break
      sleep 0.05
    done
    keyshow_counted "$pressed" && return 0
    [ "$(now_ns)" -lt "$deadline" ] || e2e_fail "no ESC came back at once: the keyboard mode was never pushed"
  done
}

# The keys of the program's screens and the codes it must get for them, as
# every terminal gives them today.
KEYS=(Up Down Left Right F1 F2 F3 F4 Prior Next Home End Insert Delete ctrl+Left ctrl+Right ctrl+End
  alt+c alt+r ctrl+s BackSpace Tab shift+Tab Return a Escape)
CODES="-72 -80 -75 -77 -59 -60 -61 -62 -73 -81 -71 -79 -82 -83 -115 -116 -117 -46 -19 19 8 9 -15 13 97 27"

# keyshow's codes, written to its log when Ctrl-X ends it.
# The codes keyshow got before are given as the first argument.
press_keys_and_read_codes() {
  e2e_wait_until "the program never set its modes" program_owns_tty
  # Longer apart than the lone-ESC wait: xterm's ESC is a lone byte.
  xdotool key --delay 100 "${KEYS[@]}" ctrl+x
  e2e_wait_until "keyshow did not end" program_ended
  e2e_expect_equal 0 "$(cat "$E2E_DIR/status")" "keyshow's exit status"
  e2e_expect_equal "${1-}$CODES" "$(cat "$E2E_DIR/keys")" "the codes of the keys"
}

case $case_name in
  kitty_keys)
    # With the protocol pushed every key still gives today's code, and the
    # mode is popped after the program: kitty then answers flags 0 (on
    # leaving the alternate screen it would anyway; kitty_suspend runs
    # without one).
    start_display
    start_kitty KEYSHOW_LOG="$E2E_DIR/keys" ESCDELAY=60000 "$keyshow"
    kitty_wait_for "KEYSHOW"
    # Every key after these goes out under the protocol.
    escape_until_pushed
    escapes=""
    for _ in $(seq "$(keyshow_count)"); do escapes+="27 "; done
    press_keys_and_read_codes "$escapes"
    wait_for_flags
    expect_not_pushed "$E2E_DIR/flags" "after the end"
    ;;
  kitty_escape)
    # ESC on the main screen ends the program at once, whatever ESCDELAY
    # says: kitty sends it as CSI 27 u. Arrows and F1 work in the colour
    # chooser on the way.
    start_display
    start_kitty ESCDELAY=3000 sh -c "cd '$E2E_WORK' && exec '$jotbox'"
    kitty_wait_for "V1.0"
    xdotool key x
    kitty_wait_for "Type in the Message"
    xdotool type --delay 50 "kitty"
    xdotool key Return
    kitty_wait_for "Change Marquee Color"
    xdotool key F1
    kitty_wait_for "Use Arrow Keys to Move"
    xdotool key --delay 100 Right Down Return
    kitty_wait_for "Change Marquee Color"
    sleep 0.5
    started=$(now_ns)
    xdotool key Escape
    e2e_wait_until "ESC did not end the program" program_ended
    elapsed_ms=$((($(now_ns) - started) / 1000000))
    echo "ESC to the end: $elapsed_ms ms (ESCDELAY=3000)"
    e2e_expect_equal 0 "$(cat "$E2E_DIR/status")" "exit status"
    # Generous, since a busy machine is slow; the wait ESCDELAY asks for is 3 s.
    [ "$elapsed_ms" -lt 1500 ] || e2e_fail "ESC took $elapsed_ms ms: the lone-ESC wait was not skipped"
    wait_for_flags
    expect_not_pushed "$E2E_DIR/flags" "after the end"
    ;;
  kitty_suspend)
    # Ctrl-Z pops the keyboard mode, so that the shell has the terminal as
    # it was, and fg pushes it again: ESC still comes back at once. kitty
    # keeps a stack of modes for each screen, so leaving the alternate
    # screen would hide a mode left pushed: the terminal type here has none.
    start_display
    start_kitty_shell
    kitty_run "TERM=vt100 ESCDELAY=60000 $(printf %q "$keyshow")"
    kitty_wait_for "Ctrl-X ends"
    escape_until_pushed
    count=$(keyshow_count)
    xdotool key ctrl+z
    kitty_wait_for "Stopped"
    kitty_run "bash '$E2E_DIR/ask.sh' '$E2E_DIR/flags.stopped'"
    e2e_wait_until "the terminal did not answer while the program was stopped" test -s "$E2E_DIR/flags.stopped"
    expect_not_pushed "$E2E_DIR/flags.stopped" "stopped"
    kitty_run "fg"
    # The push goes out before the screen is drawn again.
    kitty_wait_for "Ctrl-X ends"
    xdotool key Escape
    e2e_wait_until "ESC after fg did not come back at once: the mode was not pushed again" keyshow_counted $((count + 1))
    xdotool key ctrl+x
    kitty_wait_for '$ '
    kitty_run "bash '$E2E_DIR/ask.sh' '$E2E_DIR/flags.ended'"
    e2e_wait_until "the terminal did not answer after the program" test -s "$E2E_DIR/flags.ended"
    expect_not_pushed "$E2E_DIR/flags.ended" "ended"
    ;;
  xterm_keys)
    # xterm does not speak the protocol: the keys are today's, read as today.
    start_display
    start_xterm KEYSHOW_LOG="$E2E_DIR/keys" "$keyshow"
    press_keys_and_read_codes
    ;;
  *) e2e_unknown_case ;;
esac
e2e_pass
