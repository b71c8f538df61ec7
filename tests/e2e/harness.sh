# End-to-end test harness, sourced by the test scripts: runs a program in a
# detached tmux pane of exactly 80x25 with a tmux server of its own, types keys
# into it and reads its screen. Everything lives in a fresh temporary
# directory that goes away, with the tmux server, when the script exits.
#
# Every script is written one way. It is run as
#   SCRIPT CASE PROGRAM [ARG]...
# (e2e_cases in CMakeLists.txt makes one test of each case), starts with
# `set -euo pipefail` and `. "$(dirname "$0")/harness.sh"`, takes
# `case_name=$1` and the program's path from $2, picks the case in a `case`
# statement whose last arm is `*) e2e_unknown_case ;;` (a script of one case:
# `[ "$case_name" = NAME ] || e2e_unknown_case`), fails only through e2e_fail
# and e2e_expect_*, skips through e2e_skip and ends with e2e_pass.
#
#   e2e_skip MESSAGE                    the case cannot run here (exit 77)
#   e2e_unknown_case                    no such case (exit 2)
#   e2e_pass                            the case passed ("ok: CASE")
#   e2e_start [-t TERM] [-e NAME=VALUE]... CMD [ARG]...   start CMD in the pane
#   e2e_start_shell [-t TERM]           an interactive bash with job control
#   e2e_keys KEY...                     tmux send-keys (F1, Up, C-c, BTab, ...)
#   e2e_type TEXT                       type TEXT literally
#   e2e_wait_stable                     until the screen stops changing
#   e2e_wait_for TEXT                   until the screen shows TEXT
#   e2e_wait_match REGEX                until a line of the screen matches REGEX
#   e2e_wait_exit                       until CMD has ended; prints its status
#   e2e_wait_until MESSAGE TEST [ARG]... until TEST succeeds; fails with MESSAGE
#   e2e_screen / e2e_screen_colours     the screen as text / with SGR colours
#   e2e_row N                           row N (1-based) of the screen
#   e2e_pane FORMAT                     a tmux format of the pane (#{alternate_on})
#   e2e_resize COLUMNS ROWS             resize the window
#   e2e_log_output                      record the bytes the pane receives
#   e2e_output                          the bytes recorded so far
#   e2e_stop                            stop the tmux server
#   e2e_pane_child PGREP-ARGUMENT...    the pids of the pane's children pgrep matches
#   e2e_process_state PID               its state letter (R, S, T, ...), from /proc
#   e2e_fail MESSAGE / e2e_expect_equal WANT GOT WHAT / e2e_expect_contains TEXT PART WHAT
#   e2e_on_exit FUNCTION                the script's own teardown (ending with e2e_teardown)
#
# For the program itself:
#   e2e_past_splash                     from the splash to the title screen
#   e2e_start_at_title [OPTION]... CMD  e2e_start, then past the splash
#   e2e_enter_message TEXT              the title's message, on to the main screen
#   e2e_start_at_main_screen TEXT [OPTION]... CMD   all three, with TEXT the message
#   e2e_write_note TEXT                 from the main screen: a note of TEXT, and back
#   e2e_post_note MESSAGE TEXT          past the splash: MESSAGE, then a note of TEXT
#   e2e_view_first_note                 from the main screen: the note list, the first note shown
#   e2e_stand_in_lp <<'LP' ... LP        $E2E_DIR/bin/lp, a sh script of the lines given
#
# After CMD ends the pane stays alive (a sleep takes its place) so that its
# terminal can still be inspected; the terminal modes before and after CMD
# are in $E2E_DIR/stty.before and stty.after, CMD runs in $E2E_WORK.

# Every wait is for a condition; the limit only bounds a failure, and is
# generous so that a machine busy with other builds does not fail a test.
E2E_TIMEOUT=${E2E_TIMEOUT:-15}
E2E_POLL=0.05

unset TMUX TMUX_PANE
export LC_ALL=C.UTF-8

E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/jotbox-e2e.XXXXXX")
E2E_WORK="$E2E_DIR/work"
E2E_SOCKET="$E2E_DIR/tmux.socket"
mkdir -p "$E2E_WORK"

e2e_teardown() {
  e2e_stop
  rm -rf "$E2E_DIR"
}

# Set once the case has said why it ends (failed, skipped, unknown).
E2E_REPORTED=

# A command failing under set -e ends the script without a word: the exit
# names that command and shows the screen, as a failure does.
e2e_report_silent_exit() {
  [ "$1" -eq 0 ] || [ -n "$E2E_REPORTED" ] || e2e_report "the script ended with status $1 at: $2"
}
# A script with more to tear down passes its own function, which ends with
# e2e_teardown.
e2e_on_exit() {
  # shellcheck disable=SC2064 # the function's name is fixed now
  trap "e2e_report_silent_exit \"\$?\" \"\$BASH_COMMAND\"; $1" EXIT
}
e2e_on_exit e2e_teardown

e2e_tmux() { tmux -u -S "$E2E_SOCKET" "$@"; }

# A server whose last session was killed is gone already.
e2e_stop() { [ ! -S "$E2E_SOCKET" ] || e2e_tmux kill-server 2>/dev/null || true; }

# Only the pane's own children: other tests may run the same program at once.
e2e_pane_child() { pgrep -P "$(e2e_pane '#{pane_pid}')" "$@"; }

e2e_process_state() { awk '{print $3}' "/proc/$1/stat" 2>/dev/null; }

# The runner keeps the pane alive after the program and records its terminal
# modes and exit status.
e2e_write_runner() {
  cat >"$E2E_DIR/runner.sh" <<'EOF'
# Ctrl-C goes to the whole process group; the runner must outlive it.
trap : INT
dir=$1
shift
stty -g >"$dir/stty.before"
"$@"
status=$?
stty -g >"$dir/stty.after"
echo "$status" >"$dir/status"
exec sleep 3600
EOF
}

# Options before the first pane exists; window-size manual is set only after
# the session is made (tmux 3.3 fails on it in the start-up file).
e2e_write_config() {
  cat >"$E2E_DIR/tmux.conf" <<EOF
set -g default-terminal "$1"
set -g status off
set -g remain-on-exit on
set -g history-limit 0
EOF
}

e2e_new_session() {
  local term=$1
  shift
  command -v tmux >/dev/null 2>&1 || e2e_skip "tmux is not installed (scripts/install-deps installs it)"
  e2e_write_config "$term"
  e2e_tmux -f "$E2E_DIR/tmux.conf" new-session -d -s e2e -x 80 -y 25 -c "$E2E_WORK" "$@" \; \
    set -g window-size manual || e2e_fail "tmux could not start the pane"
}

e2e_start() {
  local term=tmux-256color
  local environment=()
  while [ $# -gt 0 ]; do
    case $1 in
      -t) term=$2; shift 2 ;;
      -e) environment+=(-e "$2"); shift 2 ;;
      *) break ;;
    esac
  done
  e2e_write_runner
  e2e_new_session "$term" "${environment[@]}" sh "$E2E_DIR/runner.sh" "$E2E_DIR" "$@"
}

e2e_start_shell() {
  local term=tmux-256color
  [ "${1-}" = -t ] && term=$2
  e2e_new_session "$term" -e "PS1=$ " bash --norc --noprofile -i
  e2e_wait_for '$'
}

e2e_keys() { e2e_tmux send-keys -t e2e "$@"; }

e2e_type() { e2e_tmux send-keys -t e2e -l "$1"; }

e2e_screen() { e2e_tmux capture-pane -p -t e2e; }

e2e_screen_colours() { e2e_tmux capture-pane -p -e -t e2e; }

e2e_row() { e2e_screen | sed -n "${1}p"; }

e2e_pane() { e2e_tmux display-message -p -t e2e "$1"; }

e2e_resize() { e2e_tmux resize-window -t e2e -x "$1" -y "$2"; }

e2e_log_output() {
  : >"$E2E_DIR/output.bytes"
  e2e_tmux pipe-pane -O -t e2e "cat >>'$E2E_DIR/output.bytes'"
}

e2e_output() { cat "$E2E_DIR/output.bytes"; }

e2e_deadline() { echo $(($(date +%s%N) + E2E_TIMEOUT * 1000000000)); }

e2e_timed_out() { [ "$(date +%s%N)" -gt "$1" ]; }

# Stable: the same screen, colours and cursor for about 150 ms.
e2e_wait_stable() {
  local deadline previous current same=0
  deadline=$(e2e_deadline)
  previous=$(e2e_screen_colours; e2e_pane '#{cursor_x},#{cursor_y},#{cursor_flag}')
  while [ "$same" -lt 3 ]; do
    e2e_timed_out "$deadline" && e2e_fail "the screen did not settle"
    sleep "$E2E_POLL"
    current=$(e2e_screen_colours; e2e_pane '#{cursor_x},#{cursor_y},#{cursor_flag}')
    if [ "$current" = "$previous" ]; then
      same=$((same + 1))
    else
      same=0
      previous=$current
    fi
  done
}

# Polls TEST with its arguments until it succeeds, for at most E2E_TIMEOUT.
e2e_wait_until() {
  local message=$1 deadline
  shift
  deadline=$(e2e_deadline)
  until "$@"; do
    e2e_timed_out "$deadline" && e2e_fail "$message"
    sleep "$E2E_POLL"
  done
}

e2e_screen_has() { e2e_screen | grep -qF -- "$1"; }

e2e_screen_matches() { e2e_screen | grep -qE -- "$1"; }

e2e_wait_for() { e2e_wait_until "the screen never showed: $1" e2e_screen_has "$1"; }

e2e_wait_match() { e2e_wait_until "the screen never matched: $1" e2e_screen_matches "$1"; }

e2e_wait_exit() {
  e2e_wait_until "the program did not end" test -s "$E2E_DIR/status"
  cat "$E2E_DIR/status"
}

# What failed and the screen it left; a screen that cannot be read is said
# so, rather than cut the report short.
e2e_report() {
  E2E_REPORTED=1
  {
    echo "FAILED: $1"
    echo "--- screen:"
    e2e_screen 2>/dev/null || echo "(the screen could not be read)"
    echo "---"
  } >&2
}

e2e_fail() {
  e2e_report "$1"
  exit 1
}

e2e_skip() {
  E2E_REPORTED=1
  echo "SKIPPED: $1" >&2
  exit 77
}

e2e_unknown_case() {
  E2E_REPORTED=1
  echo "no such case: $case_name" >&2
  exit 2
}

e2e_pass() { echo "ok: $case_name"; }

e2e_expect_equal() {
  [ "$1" = "$2" ] || e2e_fail "$3: wanted [$1], got [$2]"
}

e2e_expect_contains() {
  case $1 in
    *"$2"*) ;;
    *) e2e_fail "$3: [$2] not in [$1]" ;;
  esac
}

# The splash goes at any key; the title screen asks for the message.
e2e_past_splash() {
  e2e_wait_for "V1.0"
  e2e_keys x
  e2e_wait_for "Type in the Message"
}

e2e_start_at_title() {
  e2e_start "$@"
  e2e_past_splash
}

e2e_enter_message() {
  e2e_type "$1"
  e2e_keys Enter
  e2e_wait_for "Post Note"
}

e2e_start_at_main_screen() {
  local message=$1
  shift
  e2e_start_at_title "$@"
  e2e_enter_message "$message"
}

# A stand-in spooler in $E2E_DIR/bin (put it first on the program's PATH):
# the lines read from standard input run under /bin/sh.
e2e_stand_in_lp() {
  mkdir -p "$E2E_DIR/bin"
  { echo '#!/bin/sh'; cat; } >"$E2E_DIR/bin/lp"
  chmod +x "$E2E_DIR/bin/lp"
}

# From the main screen: a note posted with TEXT on its first line, and back.
e2e_write_note() {
  e2e_keys Space
  e2e_wait_for "Post Your Note"
  e2e_type "$1"
  e2e_keys Escape
  e2e_wait_for "Post Note"
}

# From the splash screen of the program: MESSAGE as the marquee's message,
# then a note posted with TEXT on its first line; back on the main screen.
e2e_post_note() {
  e2e_past_splash
  e2e_enter_message "$1"
  e2e_write_note "$2"
}

e2e_view_first_note() {
  e2e_keys F3
  e2e_wait_for "note1.jbx"
  e2e_keys Enter
  e2e_wait_for "Print Note"
}
