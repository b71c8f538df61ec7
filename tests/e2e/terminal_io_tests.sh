#!/usr/bin/env bash
# End-to-end tests of what goes between the program and a real terminal:
# replies and reports the terminal sends, keys that arrive split, and a
# terminal whose locale is not UTF-8.
#   terminal_io_tests.sh CASE PATH-TO-JOTBOX
set -euo pipefail
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"

case_name=$1
jotbox=$2

# Starts the program in the composer of a fresh folder.
start_in_composer() {
  e2e_start_at_main_screen "Replies" "$@" "$jotbox"
  e2e_keys Space
  e2e_wait_for "Post Your Note"
}

# Bytes given in hex arrive at the program as the terminal would send them.
send_bytes() { e2e_tmux send-keys -t e2e -H "$@"; }
hex() { printf '%s' "$1" | od -An -tx1 -v; }

# The screen with the cells drawn from the line-drawing set (between SO and
# SI in tmux's capture) shown as the lines they are.
line_drawing_screen() {
  e2e_tmux capture-pane -p -e -t e2e |
    perl -CS -Mutf8 -pe 's/\e\[[0-9;]*m//g; s/\x0e([^\x0f]*)\x0f?/$1 =~ tr{jklmnqtuvwxa}{┘┐┌└┼─├┤┴┬│▒}r/ge'
}

save_and_read_note() {
  e2e_keys Escape
  e2e_wait_for "Post Note"
  [ -f "$E2E_WORK/note1.jbx" ] || e2e_fail "note1.jbx was not written"
  LC_ALL=C tr -c '[:print:]' '\n' <"$E2E_WORK/note1.jbx"
}

case $case_name in
  replies)
    start_in_composer
    e2e_type "one "
    # An OSC colour reply, a DCS status reply, an X10 mouse report (its blank
    # would be a typed space), a CSI sequence of 120 bytes and an APC string.
    # shellcheck disable=SC2046
    send_bytes $(hex $'\e]11;rgb:0000/0000/0000\e\\')
    e2e_type "two "
    # shellcheck disable=SC2046
    send_bytes $(hex $'\eP1$r0m\e\\')
    e2e_type "three"
    send_bytes 1b 5b 4d 20 21 21
    # shellcheck disable=SC2046
    send_bytes $(hex $'\e['"$(printf '1;%.0s' $(seq 60))"'m')
    # shellcheck disable=SC2046
    send_bytes $(hex $'\e_Gi=1;OK\e\\')
    e2e_type " four"
    e2e_wait_for "one two three four"
    text=$(save_and_read_note)
    e2e_expect_contains "$text" "one two three four" "the saved note"
    for stray in rgb '$r' '!!' 'Gi=' ';1;'; do
      case $text in *"$stray"*) e2e_fail "the saved note holds reply bytes ($stray): $text" ;; esac
    done
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  split_escape)
    # Left arrow with a pause between its ESC and the rest, shorter than the
    # wait ESCDELAY sets: one key, not ESC (which would save and close).
    start_in_composer -e ESCDELAY=2000
    e2e_type "abc"
    e2e_wait_for "abc"
    send_bytes 1b
    sleep 0.3
    send_bytes 5b 44
    # The composer writes over the character under the cursor.
    e2e_type "X"
    e2e_wait_for "abX"
    e2e_expect_contains "$(e2e_screen)" "Post Your Note" "the composer, still open"
    text=$(save_and_read_note)
    e2e_expect_contains "$text" "abX" "the saved note"
    case $text in *"["*) e2e_fail "the arrow's tail was typed: $text" ;; esac
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  paste_without_end)
    # A paste whose end marker never comes ends after a second's pause: its
    # text stays pasted, the keys after it act again.
    e2e_start_at_title "$jotbox"
    send_bytes 1b 5b 32 30 30 7e 61 62 63
    e2e_wait_for "abc"
    sleep 1.5
    e2e_type "d"
    e2e_keys Enter
    e2e_wait_for "Post Note"
    e2e_expect_contains "$(e2e_screen)" "abcd" "the message on the main screen"
    # The main screen empties the keyboard at every step: the paste still
    # ends, and F4 after it asks for a new message.
    send_bytes 1b 5b 32 30 30 7e 61 62 63
    sleep 1.5
    e2e_keys F4
    e2e_wait_for "Type in the Message"
    e2e_keys Enter
    e2e_wait_for "Post Note"
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  paste_across_stop)
    # A paste of about 1 MB of short lines into line 1, the program stopped
    # and continued a second later in the middle of it (no job-control
    # shell): the rest is still a paste, so its line breaks never go round
    # the lines nor onto line 3, which holds text.
    start_in_composer
    e2e_keys Down Down
    e2e_type "PRECIOUS TEXT"
    e2e_keys Up Up
    e2e_wait_for "PRECIOUS TEXT"
    for ((line = 0; line < 76924; line++)); do echo 'a short line'; done >"$E2E_DIR/paste.txt"
    e2e_tmux load-buffer -b big "$E2E_DIR/paste.txt"
    program=$(e2e_pane_child -x jotbox)
    e2e_tmux paste-buffer -p -b big -t e2e
    kill -TSTP "$program"
    sleep 1
    kill -CONT "$program"
    e2e_wait_for "THE REST OF THE PASTE WAS NOT TAKEN"
    e2e_wait_stable
    text=$(save_and_read_note)
    e2e_expect_contains "$text" "PRECIOUS TEXT" "line 3 of the saved note"
    [ "$(grep -c 'a short line' <<<"$text")" -le 2 ] || e2e_fail "the paste went beyond lines 1 and 2: $text"
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  batch_interrupt)
    # Keys that come in one write with a Ctrl-C, as over SSH, are in the
    # note the interrupt keeps.
    start_in_composer
    e2e_type "hello"
    e2e_wait_for "hello"
    send_bytes 61 62 63 03
    status=$(e2e_wait_exit)
    e2e_expect_equal 130 "$status" "exit status after Ctrl-C"
    e2e_expect_contains "$(e2e_screen)" "helloabc" "the note's text on standard error"
    ;;

  batch_suspend)
    # Keys after a Ctrl-Z in the same write arrive after fg.
    e2e_start_shell
    e2e_type "cd '$E2E_WORK' && '$jotbox'"
    e2e_keys Enter
    e2e_past_splash
    send_bytes 61 62 63 1a 64 65 66
    e2e_wait_for "Stopped"
    e2e_type "fg"
    e2e_keys Enter
    e2e_wait_for "Type in the Message"
    e2e_wait_for "abcdef"
    e2e_keys Enter
    e2e_wait_for "Post Note"
    e2e_keys Escape
    e2e_wait_for '$ '
    ;;

  ascii_locale)
    # Under LANG=C in a UTF-8 terminal a typed ß is the code page's ß (B in
    # seven bits) and nothing typed after it is lost, at typing speed.
    e2e_start -e LC_ALL= -e LANG=C "$jotbox"
    e2e_past_splash
    text="Straße Berlin"
    for ((i = 0; i < ${#text}; i++)); do
      e2e_type "${text:i:1}"
      sleep 0.14
    done
    e2e_wait_for "StraBe Berlin"
    e2e_keys Enter
    e2e_wait_for "Post Note"
    e2e_keys Space
    e2e_wait_for "Post Your Note"
    e2e_type "Stra"
    send_bytes c3 9f
    e2e_type "e"
    e2e_wait_for "StraBe"
    text=$(save_and_read_note)
    [ "$(LC_ALL=C grep -c $'Stra\xe1e' "$E2E_WORK/note1.jbx")" = 1 ] || e2e_fail "the note does not hold ß as code page 437"
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  seven_bit)
    # Under LANG=C the frames come from the terminal's line-drawing set and
    # no byte of 0x80 or above is sent.
    e2e_start -e LC_ALL= -e LANG=C "$jotbox"
    e2e_log_output
    e2e_past_splash
    e2e_wait_stable
    screen=$(line_drawing_screen)
    e2e_expect_contains "$screen" "┌──────────" "the frame's corner and line"
    e2e_expect_contains "$screen" "│ - Max of 64 characters" "the frame's side"
    e2e_expect_contains "$screen" "──────────┘" "the frame's corner"
    high=$(LC_ALL=C grep -c $'[\x80-\xff]' "$E2E_DIR/output.bytes" || true)
    e2e_expect_equal 0 "$high" "lines of output with bytes of 0x80 and above"
    e2e_keys Escape
    e2e_wait_for "Post Note"
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  *) e2e_unknown_case ;;
esac
e2e_pass
