#!/usr/bin/env bash
# End-to-end tests of the whole program in a real tmux pane.
#   jotbox_tests.sh CASE PATH-TO-JOTBOX
set -euo pipefail
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"

case_name=$1
jotbox=$2

# Starts the program, skips the splash with a key and waits for the title screen.
start_at_title_screen() { e2e_start_at_title "$@" "$jotbox"; }

marquee_row() { e2e_screen | grep -F "$1" | head -n 1; }

case $case_name in
  shell)
    start_at_title_screen
    # The splash key was consumed: the field is empty.
    e2e_expect_equal "      │$(printf '%64s' '')│" "$(e2e_row 9)" "empty message field"
    e2e_enter_message "Hello marquees"
    # One step moves the text one cell to the left. Captures are polled, so
    # two in a row may be more than one step apart: every change seen must be
    # a shift to the left by a few cells, and one of them by exactly one.
    inside() { printf '%s' "$1" | sed 's/^ *│//; s/│ *$//'; }
    # The frame's row is found by its text, which may be cut at the window's
    # edge: then that capture is passed over.
    previous=$(inside "$(marquee_row "marquees")")
    one_cell_shift_seen() {
      local current shift
      current=$(inside "$(marquee_row "marquees")")
      [ -n "$current" ] && [ "$current" != "$previous" ] || return 1
      if [ -z "$previous" ]; then
        previous=$current
        return 1
      fi
      for shift in 1 2 3 4; do
        if [ "${previous:shift}" = "${current:0:${#previous}-shift}" ]; then
          previous=$current
          [ "$shift" -eq 1 ]
          return
        fi
      done
      e2e_fail "not a shift to the left: [$previous] then [$current]"
    }
    e2e_wait_until "the marquee never moved by one cell" one_cell_shift_seen
    # F4: a new message.
    e2e_keys F4
    e2e_wait_for "Type in the Message"
    e2e_enter_message "Second one"
    e2e_wait_for "Second one"
    e2e_keys Escape
    status=$(e2e_wait_exit)
    e2e_expect_equal 0 "$status" "exit status"
    e2e_expect_equal "$(cat "$E2E_DIR/stty.before")" "$(cat "$E2E_DIR/stty.after")" "terminal modes"
    e2e_expect_equal 0 "$(e2e_pane '#{alternate_on}')" "alternate screen left"
    ;;

  colour_chooser)
    start_at_title_screen
    e2e_enter_message "Colours"
    e2e_keys F1
    e2e_wait_for "Use Arrow Keys to Move"
    e2e_wait_stable
    # The chart: frame top edge at row 1 from column 24.
    e2e_row 1 | grep -qE '^ {23}╔═{32}╗' || e2e_fail "the chart's frame is not at row 1, column 24"
    # Move from 63 (bright white on cyan) to 31 (bright white on blue): Left twice.
    e2e_keys Left Left Enter
    e2e_wait_for "Post Note"
    # Menu descriptions are redrawn bright white on blue (the marquee never
    # stands still, so poll rather than wait for a still screen).
    menu_on_blue() { e2e_screen_colours | grep -F "Change Marquee Color" | grep -qE '(\[|;)44(m|;)'; }
    e2e_wait_until "the menu is not redrawn in the chosen colour" menu_on_blue
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  compose)
    start_at_title_screen
    e2e_enter_message "Notes"
    e2e_keys Space
    e2e_wait_for "Post Your Note"
    e2e_type "the quick brown fox jumps over the lazy dog"
    e2e_wait_for "lazy dog"
    # "lazy" did not fit on line 1 and moved to the start of line 2.
    e2e_expect_contains "$(e2e_row 9)" "│the quick brown fox jumps over the     │" "line 1"
    e2e_expect_contains "$(e2e_row 10)" "│lazy dog" "line 2"
    e2e_keys Escape
    e2e_wait_for "Post Note"
    [ -f "$E2E_WORK/note1.jbx" ] || e2e_fail "note1.jbx was not written"
    e2e_expect_equal 1042 "$(stat -c %s "$E2E_WORK/note1.jbx")" "note size"
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  transliteration)
    # Pasted UTF-8 that code page 437 lacks arrives in its nearest form, in
    # the title's message and in the note, whose bytes are code page 437.
    paste() { e2e_tmux set-buffer -- "$1" \; paste-buffer -t e2e; }
    start_at_title_screen
    paste '“Hi” — ok…'
    e2e_wait_for '"Hi" -- ok...'
    e2e_keys Enter
    e2e_wait_for "Post Note"
    e2e_keys Space
    e2e_wait_for "Post Your Note"
    paste '“Quote” — dash… 5 € ✓ ½ é'
    e2e_wait_for '"Quote" -- dash... 5 EUR ? ½ é'
    e2e_keys Escape
    e2e_wait_for "Post Note"
    [ -f "$E2E_WORK/note1.jbx" ] || e2e_fail "note1.jbx was not written"
    # Line 1 of the note: 39 cells from offset 581 (row 9, column 21).
    want=$(printf '"Quote" -- dash... 5 EUR ? \xab \x82%9s' '' | od -An -tx1)
    got=$(dd if="$E2E_WORK/note1.jbx" bs=1 skip=581 count=39 status=none | od -An -tx1)
    e2e_expect_equal "$want" "$got" "note line 1 bytes"
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  browse)
    # A stand-in lp that records its arguments and what it was given.
    e2e_stand_in_lp <<LP
printf '%s\n' "\$*" >>"$E2E_DIR/lp.args"
cat >>"$E2E_DIR/lp.input"
LP
    start_at_title_screen env "PATH=$E2E_DIR/bin:$PATH"
    e2e_enter_message "Browse"
    for text in "first note" "second note"; do
      e2e_write_note "$text"
    done
    e2e_keys F3
    e2e_wait_for "note2.jbx"
    e2e_keys Enter
    e2e_wait_for "Print Note"
    e2e_wait_for "first note"
    e2e_keys p
    e2e_wait_for "P note1.jbx"
    e2e_keys Down Enter
    e2e_wait_for "second note"
    e2e_keys d
    e2e_wait_for "D note2.jbx"
    e2e_keys Escape
    e2e_wait_for "Post Note"
    [ -f "$E2E_WORK/note1.jbx" ] || e2e_fail "the printed note was deleted"
    [ ! -e "$E2E_WORK/note2.jbx" ] || e2e_fail "the note marked D is still there"
    grep -qF "first note" "$E2E_DIR/lp.input" || e2e_fail "the printer did not get the note"
    e2e_expect_equal 14 "$(wc -l <"$E2E_DIR/lp.input")" "printed lines"
    grep -qF "┌─────────┐" "$E2E_DIR/lp.input" || e2e_fail "frames do not print as frames"
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  *) e2e_unknown_case ;;
esac
e2e_pass
