#!/usr/bin/env bash
# End-to-end tests of pastes and the mouse: a bracketed paste in a real tmux
# pane, and pastes, clicks and the wheel in a real xterm on a virtual display.
#   paste_mouse_tests.sh CASE PATH-TO-JOTBOX
set -euo pipefail
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"

case_name=$1
jotbox=$2

# Note line N of a note file: 39 characters, its place in the 1040 saved cells.
note_line() {
  LC_ALL=C
  local content
  content=$(head -c 1040 "$1")
  printf '%s' "${content:$((80 * (7 + $2) - 59)):39}"
}

padded() { printf '%-39s' "$1"; }

# line01 text to line12 text, one a line; an ESC ends line 6 and a Ctrl-C line 9.
twelve_lines() {
  local i
  for i in $(seq 1 12); do
    printf 'line%02d text' "$i"
    [ "$i" -eq 6 ] && printf '\033'
    [ "$i" -eq 9 ] && printf '\003'
    [ "$i" -lt 12 ] && printf '\n'
  done
}

# The composer after a paste of twelve_lines: still there, the first five
# lines taken, the rest refused out loud; ESC then saves exactly those lines.
expect_five_lines_taken() {
  local work=$1
  e2e_wait_for "NOT TAKEN"
  e2e_expect_contains "$(e2e_screen)" "Post Your Note" "still in the composer"
  e2e_expect_contains "$(e2e_screen)" "THE REST OF THE PASTE WAS NOT TAKEN" "the notice"
  [ ! -e "$work/note1.jbx" ] || e2e_fail "the paste saved the note"
}

expect_saved_five_lines() {
  local note=$1 i
  e2e_wait_until "the note was not saved" test -s "$note"
  for i in 1 2 3 4 5; do
    e2e_expect_equal "$(padded "$(printf 'line%02d text' "$i")")" "$(note_line "$note" "$i")" "note line $i"
  done
}

case $case_name in
  tmux_composer)
    e2e_start_at_main_screen "Pasted" "$jotbox"
    e2e_keys Space
    e2e_wait_for "Post Your Note"
    e2e_tmux set-buffer -- "$(twelve_lines)" \; paste-buffer -p -t e2e
    expect_five_lines_taken "$E2E_WORK"
    for i in 1 2 3 4 5; do e2e_expect_contains "$(e2e_row $((8 + i)))" "│line0$i text " "line $i shown"; done
    e2e_keys Escape
    e2e_wait_for "Post Note"
    expect_saved_five_lines "$E2E_WORK/note1.jbx"
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  tmux_message)
    e2e_start_at_title "$jotbox"
    e2e_tmux set-buffer -- "$(printf 'first line\nsecond line')" \; paste-buffer -p -t e2e
    e2e_wait_for "first line second line"
    # The paste's line break did not take the message: the field still edits.
    e2e_expect_contains "$(e2e_screen)" "Type in the Message" "still on the title screen"
    e2e_keys Enter
    e2e_wait_for "first line second line...."
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  xterm_paste)
    # shellcheck source=xterm_harness.sh
    . "$(dirname "$0")/xterm_harness.sh"
    x_start -- sh -c "cd '$E2E_WORK' && exec '$jotbox'"
    e2e_wait_for "V1.0"
    x_keys x
    e2e_wait_for "Type in the Message"
    x_type "Pasted"
    x_keys Return
    e2e_wait_for "Post Note"
    x_keys space
    e2e_wait_for "Post Your Note"
    x_paste "$(twelve_lines)"
    expect_five_lines_taken "$E2E_WORK"
    [ ! -s "$E2E_DIR/status" ] || e2e_fail "the program ended"
    x_keys Escape
    e2e_wait_for "Post Note"
    expect_saved_five_lines "$E2E_WORK/note1.jbx"
    x_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  xterm_mouse)
    # shellcheck source=xterm_harness.sh
    . "$(dirname "$0")/xterm_harness.sh"
    x_start -- sh -c "cd '$E2E_WORK' && exec '$jotbox'"
    e2e_wait_for "V1.0"
    x_keys x
    e2e_wait_for "Type in the Message"
    x_type "Mouse"
    x_keys Return
    for text in "text one" "text two" "text three"; do
      e2e_wait_for "Post Note"
      x_keys space
      e2e_wait_for "Post Your Note"
      x_type "$text"
      x_keys Escape
    done
    e2e_wait_for "Post Note"
    # A click on "F3" opens the list.
    read -r row column <<<"$(x_cell_of "F3")"
    x_click "$row" "$column"
    e2e_wait_for "View Highlighted File"
    # The help can stand before the entries are drawn: all three first.
    for name in note1.jbx note2.jbx note3.jbx; do e2e_wait_for "$name"; done
    # The entries in list order, by their rows 6 to 8.
    entry_name() { e2e_row "$1" | grep -oE 'note[0-9]+\.jbx' | head -n 1 || true; }
    text_of() {
      case $1 in
        note1.jbx) echo "text one" ;;
        note2.jbx) echo "text two" ;;
        note3.jbx) echo "text three" ;;
      esac
    }
    first=$(entry_name 6)
    third=$(entry_name 8)
    if [ -z "$first" ] || [ -z "$third" ]; then e2e_fail "the list's rows 6 and 8 hold no note: [$first] [$third]"; fi
    # A double click on the first entry views it.
    x_double_click 6 30
    e2e_wait_for "Print Note"
    e2e_wait_for "$(text_of "$first")"
    x_keys x
    e2e_wait_for "View Highlighted File"
    # The highlight is on the second entry, the first unmarked one; one step
    # of the wheel moves it to the third, which ENTER then views.
    x_wheel down 12 40
    sleep 0.3
    x_keys Return
    e2e_wait_for "Print Note"
    e2e_wait_for "$(text_of "$third")"
    e2e_expect_contains "$(e2e_screen)" "Print Note" "the view"
    x_keys x
    e2e_wait_for "View Highlighted File"
    # "ESC" in the list's help leaves it; "ESC" on the main screen ends the run.
    read -r row column <<<"$(x_cell_of " - Done")"
    x_click "$row" "$((column - 2))"
    e2e_wait_for "Post Note"
    read -r row column <<<"$(x_cell_of " - Quit Program")"
    x_click "$row" "$((column + 4))"
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  xterm_no_mouse)
    # shellcheck source=xterm_harness.sh
    . "$(dirname "$0")/xterm_harness.sh"
    x_start -- sh -c "cd '$E2E_WORK' && exec '$jotbox' --no-mouse"
    e2e_wait_for "V1.0"
    x_keys x
    e2e_wait_for "Type in the Message"
    x_type "Selectable"
    x_keys Return
    e2e_wait_for "Post Note"
    # The clicks are xterm's: a double click selects the word under it, and
    # the program never sees a click on "F3".
    read -r row column <<<"$(x_cell_of "View/Print")"
    x_double_click "$row" "$((column + 1))"
    e2e_wait_until "xterm selected nothing" x_has_selection
    e2e_expect_contains "$(x_selection)" "View" "the word xterm selected"
    read -r row column <<<"$(x_cell_of "F3")"
    x_click "$row" "$column"
    sleep 1
    e2e_expect_contains "$(e2e_screen)" "Post Note" "still the main screen"
    x_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  *) e2e_unknown_case ;;
esac
e2e_pass
