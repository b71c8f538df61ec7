#!/usr/bin/env bash
# End-to-end test of what the terminal shows of the main screen in a real
# tmux pane: over a whole cycle of the marquee and the move of the screen four
# rows down, each checkpoint read from a frozen frame (the program stopped
# with SIGSTOP) and set against the screen's known layout. The terminal types:
# tmux-256color, screen and linux, whose entries list the editing operations
# (insert and delete character and line, scroll region), vt100, which has only
# the scroll region with index and reverse index and no column move, and one
# without them.
#   screen_moves_tests.sh CASE PATH-TO-JOTBOX
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=harness.sh
. "$here/harness.sh"

case_name=$1
# A copy of its own: the test runs for a whole cycle, and tests beside it
# look for the program by its path.
cp "$2" "$E2E_DIR/jotbox"
jotbox=$E2E_DIR/jotbox

# 64 characters: the last one ends the field.
message="Night shift: check the boiler, water the plants, lock the doors."
marquee_text="$message.... "

# The title box and the menu, from the top of the title box down.
layout='                                  ┌─────────┐
                                  │ JOT-BOX │
                                  └─────────┘
             ┌───────────────────────────────────────────────────┐
             │ F1 - Change Marquee Color   F2 - Change Box Color │
             │ F3 - View/Print Notes       F4 - New Message      │
             │ ESC - Quit Program          SPACE - Post Note     │
             └───────────────────────────────────────────────────┘'
# The marquee's frame: 69 cells of text between borders at columns 5 and 75.
frame_line=$(printf '─%.0s' $(seq 69))
frame_top="    ┌${frame_line}┐"
frame_bottom="    └${frame_line}┘"

# tmux-256color without the editing operations, compiled into a database of
# the test's own.
write_entry_without_editing() {
  mkdir -p "$E2E_DIR/terminfo"
  printf 'jotbox-noedit|tmux-256color without editing operations,\n\tich@, ich1@, dch@, dch1@, il@, il1@, dl@, dl1@, csr@, indn@, rin@,\n\tuse=tmux-256color,\n' \
    >"$E2E_DIR/noedit.src"
  tic -x -o "$E2E_DIR/terminfo" "$E2E_DIR/noedit.src" || e2e_fail "tic could not compile the entry"
}

program_pid() { e2e_pane_child -x jotbox; }

stopped() { [ "$(e2e_process_state "$pid")" = T ]; }

# The text between the marquee's borders of a captured row.
inside() { printf '%s' "$1" | sed 's/^    │//; s/│$//'; }

# Freezes the program, reads the pane and checks it against the layout with
# the main screen's top row at ROW; lets the program go on. Prints the text
# of the marquee.
checkpoint() {
  local row=$1 screen expected n inner
  kill -STOP "$pid"
  e2e_wait_until "the program did not stop" stopped
  e2e_wait_stable
  screen=$(e2e_screen)
  expected=$({
    for ((n = 1; n < row - 3; n++)); do echo; done
    printf '%s\n\n%s\n' "$layout" "$frame_top"
    echo "MARQUEE"
    echo "$frame_bottom"
    for ((n = row + 9; n <= 25; n++)); do echo; done
  })
  inner=$(inside "$(sed -n "$((row + 7))p" <<<"$screen")")
  # The marquee row: the text from some point on, turned round, in full.
  [ "${#inner}" -eq "${#marquee_text}" ] && [[ "$marquee_text$marquee_text" == *"$inner"* ]] ||
    e2e_fail "the marquee at row $((row + 7)) is not the message turned round: [$inner]"
  e2e_expect_equal "$expected" "$(sed "$((row + 7))s/.*/MARQUEE/" <<<"$screen")" "the main screen at row $row"
  kill -CONT "$pid"
  printf '%s' "$inner"
}

marquee_at() { inside "$(e2e_row "$(($1 + 7))")"; }

marquee_moved_from() { [ "$(marquee_at "$1")" != "$2" ]; }

# The title box's top line where a main screen at ROW has it.
screen_at() { [ "$(e2e_row "$(($1 - 3))" | sed 's/ *$//')" = "$(head -n 1 <<<"$layout")" ]; }

# Lines of the output with an editing operation: a CSI one or reverse index.
edits_in_output() { e2e_output | grep -caE $'\e(\\[[0-9;]*[@PLMrST]|M)' || true; }

column_moves_in_output() { e2e_output | grep -caE $'\e\\[[0-9]*G' || true; }

case $case_name in
  tmux256) term=tmux-256color; start=(-t tmux-256color) ;;
  screen) term=screen; start=(-t screen) ;;
  linux) term=linux; start=(-t linux) ;;
  vt100) term=vt100; start=(-t vt100) ;;
  no_editing)
    write_entry_without_editing
    term=jotbox-noedit
    start=(-t jotbox-noedit -e "TERMINFO=$E2E_DIR/terminfo")
    ;;
  *) e2e_unknown_case ;;
esac

e2e_start "${start[@]}" "$jotbox"
e2e_wait_for "V1.0"
e2e_keys x
e2e_wait_for "Type in the Message"
e2e_log_output
e2e_type "$message"
e2e_wait_for "Post Note"
pid=$(program_pid)
[ -n "$pid" ] || e2e_fail "the program's process not found"

# Along the cycle at row 4: the first frames, then after the text moved on.
first=$(checkpoint 4)
e2e_wait_until "the marquee never moved" marquee_moved_from 4 "$first"
second=$(checkpoint 4)
e2e_wait_until "the marquee never moved" marquee_moved_from 4 "$second"
checkpoint 4 >/dev/null
# A cycle is 120 steps of three ticks, about 20 seconds.
E2E_TIMEOUT=40 e2e_wait_until "the screen never moved four rows down" screen_at 8
moved=$(checkpoint 8)
e2e_wait_until "the marquee never moved after the move" marquee_moved_from 8 "$moved"
checkpoint 8 >/dev/null

# The entry decides whether the frames used the editing operations.
edits=$(edits_in_output)
if [ "$term" = jotbox-noedit ]; then
  e2e_expect_equal 0 "$edits" "lines with editing operations for a terminal without them"
else
  [ "$edits" -gt 0 ] || e2e_fail "no editing operation sent to $term"
fi
# vt100's entry has no column move (hpa).
if [ "$term" = vt100 ]; then
  e2e_expect_equal 0 "$(column_moves_in_output)" "lines with a column move (CSI G) for vt100"
fi

e2e_keys Escape
e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
e2e_pass
