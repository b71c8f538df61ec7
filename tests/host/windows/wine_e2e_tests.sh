#!/usr/bin/env bash
# jotbox.exe under wine64 in a tmux pane: a note posted (the same 1042 bytes
# as the Linux program writes, but for its date and time), listed, viewed
# and deleted; Ctrl-C; the too-small notice; no printer; the command line.
# (Wine's console keeps the size it started with when the terminal changes,
# and a hang-up ends Wine's process before the program hears of it: neither
# can be tried here.)
# Run as: wine_e2e_tests.sh CASE JOTBOX.EXE WINE-SCRIPT
set -euo pipefail
. "$(dirname "$0")/../../e2e/harness.sh"
case_name=$1
program=$2
wine_script=$3
here=$(dirname "$0")

command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ] ||
  e2e_skip "wine64 is not installed (scripts/install-deps --tests installs it)"
# Wine starts its services the first time a prefix is used: slower than a
# program of this machine.
E2E_TIMEOUT=60
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/jotbox-wine-$(id -u)}

start_wine_program() { e2e_start "$@" bash "$wine_script" "$program"; }

# Text typed and shown before the key that ends it is typed: Wine's console
# may hold back an ESC or Enter that comes in one piece with the text before
# it, until another key comes.
type_then() {
  e2e_type "$1"
  e2e_wait_for "$1"
  e2e_keys "$2"
}
enter_message() {
  type_then "$1" Enter
  e2e_wait_for "Post Note"
}
write_note() {
  e2e_keys Space
  e2e_wait_for "Post Your Note"
  type_then "$1" Escape
  e2e_wait_for "Post Note"
}

# The note's bytes with its date and time masked: the rest is the program's.
masked() { LC_ALL=C sed -E 's/[0-9]{2}-[0-9]{2}-[0-9]{4}/DATE/; s/[0-9]{2}:[0-9]{2}:[0-9]{2}/TIME/' "$1"; }

case $case_name in
  post_list_view_delete)
    start_wine_program
    e2e_past_splash
    enter_message "Notes"
    write_note "the quick brown fox"
    [ -f "$E2E_WORK/note1.jbx" ] || e2e_fail "note1.jbx was not written"
    e2e_expect_equal 1042 "$(stat -c %s "$E2E_WORK/note1.jbx")" "note size"
    cmp -s <(masked "$here/linux_note1.jbx") <(masked "$E2E_WORK/note1.jbx") ||
      e2e_fail "note1.jbx differs from the Linux program's note"
    e2e_keys F3
    e2e_wait_for "note1.jbx"
    e2e_expect_contains "$(e2e_screen)" " 1042 " "the listed size"
    e2e_keys Enter
    e2e_wait_for "the quick brown fox"
    e2e_keys d
    e2e_wait_for "note1.jbx"
    e2e_keys Escape
    e2e_wait_for "Post Note"
    [ ! -e "$E2E_WORK/note1.jbx" ] || e2e_fail "the note marked D was not deleted"
    e2e_keys Escape
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
    ;;

  interrupt)
    # The note's text is kept on standard error, the end is an interrupt.
    start_wine_program
    e2e_past_splash
    enter_message "Notes"
    e2e_keys Space
    e2e_wait_for "Post Your Note"
    e2e_type "kept text"
    e2e_wait_for "kept text"
    e2e_keys C-c
    e2e_expect_equal 130 "$(e2e_wait_exit)" "exit status"
    e2e_wait_for "JOT-BOX was interrupted"
    e2e_expect_contains "$(e2e_screen)" "kept text" "the note on standard error"
    [ ! -e "$E2E_WORK/note1.jbx" ] || e2e_fail "an interrupt saved the note"
    ;;

  too_small)
    # Wine's console takes the terminal's size at its start: the program
    # starts once the pane is smaller than 80x25, shows the notice, and
    # Ctrl-C still ends it.
    e2e_start bash -c 'read -r _ && exec bash "$0" "$1"' "$wine_script" "$program"
    e2e_resize 60 20
    e2e_keys Enter
    e2e_wait_for "JOT-BOX needs a terminal of 80x25; this one is 60x20."
    e2e_keys Escape C-c
    e2e_expect_equal 130 "$(e2e_wait_exit)" "exit status"
    ;;

  no_printer)
    # A Wine prefix with no printer: printing is the printer failure, after
    # which the console is the user's again and the note stays.
    CUPS_SERVER=/nonexistent/cups.sock
    export CUPS_SERVER
    printf '%1040s\r\n' "a note to print" | tr ' ' n >"$E2E_WORK/note1.jbx"
    start_wine_program
    e2e_past_splash
    enter_message "Modes"
    e2e_view_first_note
    e2e_keys p
    e2e_expect_equal 2 "$(e2e_wait_exit)" "exit status of a printing failure"
    e2e_expect_contains "$(e2e_screen)" "no default printer" "the printer's failure"
    [ -f "$E2E_WORK/note1.jbx" ] || e2e_fail "the note went with the failure"
    ;;

  command_line)
    # --help and --version answer without touching the console.
    e2e_start bash "$wine_script" "$program" --version
    e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status of --version"
    e2e_expect_contains "$(e2e_screen)" "1.0" "the version"
    ;;

  *) e2e_unknown_case ;;
esac
e2e_pass
