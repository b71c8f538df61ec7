#!/usr/bin/env bash
# End to end: a print job that lp never takes is cancelled with ESC.
#   print_cancel_tests.sh cancel PATH-TO-JOTBOX
set -euo pipefail
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"

case_name=$1
jotbox=$2
[ "$case_name" = cancel ] || e2e_unknown_case

# A stand-in lp deaf to the polite signals that hangs once it has the job.
e2e_stand_in_lp <<LP
trap '' TERM INT HUP
cat >/dev/null
touch "$E2E_DIR/lp.started"
while :; do sleep 1; done
LP

lp_runs() { pgrep -f "$E2E_DIR/bin/lp" >/dev/null; }
lp_gone() { ! lp_runs; }

e2e_start env "PATH=$E2E_DIR/bin:$PATH" "$jotbox"
e2e_post_note "Printing" "a note for a stuck printer"

e2e_view_first_note
e2e_keys p
e2e_wait_for "Printing note1.jbx ... ESC cancels"
e2e_wait_until "lp did not get the job" test -e "$E2E_DIR/lp.started"
e2e_keys Escape
e2e_wait_for "ESC - Done"
e2e_wait_for "V note1.jbx"
e2e_wait_until "lp still runs after the cancel" lp_gone
[ ! -e "$E2E_DIR/status" ] || e2e_fail "the program ended with the cancel"

# The program is alive and answers: ESC leaves the list, ESC again ends it.
e2e_keys Escape
e2e_wait_for "Post Note"
[ -f "$E2E_WORK/note1.jbx" ] || e2e_fail "the note is gone"
e2e_keys Escape
e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
e2e_pass
