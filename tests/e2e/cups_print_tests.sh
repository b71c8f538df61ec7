#!/usr/bin/env bash
# Printing through a real CUPS scheduler: a private cupsd (configuration,
# spool and socket in a temporary folder, reached through CUPS_SERVER) with
# queues that render to PDF files in that folder. A note is posted and printed
# from the note list through the real lp, once on A4 and once on Letter, and
# each PDF is checked: one page of that size, every printed line on a line of
# its own (nothing wrapped), the frames drawn. print_windows does the same on
# A4 with jotbox.exe under wine64, through Wine's spooler, which hands the
# job to the default CUPS queue.
#   cups_print_tests.sh print PATH-TO-JOTBOX
#   cups_print_tests.sh print_windows PATH-TO-JOTBOX.EXE WINE-SCRIPT
set -euo pipefail
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"

case_name=$1
jotbox=$2
papers=(A4 Letter)
run=("$jotbox")
queue_options=()
case $case_name in
  print) ;;
  print_windows)
    command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ] ||
      e2e_skip "wine64 is not installed (scripts/install-deps --tests installs it)"
    # Wine's services take the printers from CUPS as they start, in a prefix
    # of this test's own: one queue, the default before the program starts.
    # Wine's spooler passes no options to CUPS: the queue itself prints 12
    # characters to the inch, as the program asks lp to. A fresh prefix
    # starts slowly.
    papers=(A4)
    queue_options=(-o cpi-default=12)
    export WINEPREFIX=$E2E_DIR/wine
    run=(bash "$3" "$jotbox")
    E2E_TIMEOUT=60
    ;;
  *) e2e_unknown_case ;;
esac

for tool in cupsd lpadmin lpstat lp pdfinfo pdftotext iconv; do
  command -v "$tool" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null 2>&1 ||
    e2e_skip "$tool is not installed (scripts/install-deps installs it)"
done
PATH=$PATH:/usr/sbin
# A PPD that takes PDF as it is: text goes through the texttopdf filter and
# the PDF is written to the queue's file device unchanged.
ppd=
for candidate in /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd \
  /usr/share/cups/model/Generic-PDF_Printer-PDF.ppd; do
  [ -f "$candidate" ] && { ppd=$candidate; break; }
done
[ -n "$ppd" ] || e2e_skip "no generic PDF printer PPD (package cups-filters)"
cups_bin=$(cups-config --serverbin 2>/dev/null || echo /usr/lib/cups)
[ -x "$cups_bin/filter/texttopdf" ] || e2e_skip "no texttopdf filter (package cups-filters)"

# The scheduler's folder: its filters run as the user lp, which must reach
# the spool and the temporary files in it.
CUPS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/jotbox-cups.XXXXXX")
chmod 755 "$CUPS_DIR"
mkdir -p "$CUPS_DIR"/{conf/ppd,spool,cache,state,log,out,home}
mkdir -m 1777 "$CUPS_DIR/tmp"
cupsd_pid=

stop_scheduler() {
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
    cupsd_pid=
  fi
}
cleanup() {
  stop_scheduler
  e2e_teardown
  rm -rf "$CUPS_DIR"
}
e2e_on_exit cleanup

show_log() {
  echo "--- scheduler log:" >&2
  tail -n 40 "$CUPS_DIR/log/error_log" >&2 2>/dev/null || true
}

socket=$CUPS_DIR/cups.sock
cat >"$CUPS_DIR/conf/cupsd.conf" <<EOF
LogLevel info
Listen $socket
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
MaxJobTime 60
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  run_as=("User lp" "Group lp")
  chown lp "$CUPS_DIR/out"
fi
{
  printf '%s\n' "${run_as[@]}"
  cat <<EOF
ServerRoot $CUPS_DIR/conf
RequestRoot $CUPS_DIR/spool
TempDir $CUPS_DIR/tmp
CacheDir $CUPS_DIR/cache
StateDir $CUPS_DIR/state
ErrorLog $CUPS_DIR/log/error_log
AccessLog $CUPS_DIR/log/access_log
PageLog $CUPS_DIR/log/page_log
ServerBin $cups_bin
FileDevice Yes
EOF
} >"$CUPS_DIR/conf/cups-files.conf"

# Clients (lpadmin, lpstat and the program's lp) talk to this scheduler only,
# and read neither the machine's nor the user's printer defaults.
export CUPS_SERVER=$socket
export CUPS_SERVERROOT=$CUPS_DIR/conf
export HOME=$CUPS_DIR/home
unset LPDEST PRINTER

# The scheduler ends by itself after a while, even if this script is killed.
timeout -s TERM 120 cupsd -f -c "$CUPS_DIR/conf/cupsd.conf" -s "$CUPS_DIR/conf/cups-files.conf" \
  >"$CUPS_DIR/log/cupsd.out" 2>&1 &
cupsd_pid=$!

scheduler_up() { lpstat -r 2>/dev/null | grep -q "is running"; }
deadline=$(($(date +%s) + 15))
until scheduler_up; do
  if ! kill -0 "$cupsd_pid" 2>/dev/null || [ "$(date +%s)" -gt "$deadline" ]; then
    cat "$CUPS_DIR/log/cupsd.out" >&2
    show_log
    e2e_skip "the CUPS scheduler could not be started here"
  fi
  sleep 0.1
done

for paper in "${papers[@]}"; do
  # lpadmin warns that PPD drivers are deprecated; said only on failure.
  lpadmin -p "jotbox-$paper" -E -v "file://$CUPS_DIR/out/$paper.pdf" -P "$ppd" -o "PageSize=$paper" "${queue_options[@]}" \
    2>"$CUPS_DIR/log/lpadmin.err" || {
    cat "$CUPS_DIR/log/lpadmin.err" >&2
    show_log
    e2e_fail "lpadmin could not add the $paper queue"
  }
done

# Prints the note shown in the note list's first entry on PAPER: the queue
# becomes the default one, the program's lp is given no destination.
completed_jobs() { lpstat -W completed -o "jotbox-$1" 2>/dev/null | wc -l; }
job_done() {
  [ "$(completed_jobs "$1")" -gt 0 ] && return 0
  # A failed filter stops the queue: no need to wait for that.
  if lpstat -p "jotbox-$1" 2>/dev/null | grep -q disabled; then
    show_log
    e2e_fail "the $1 queue stopped: $(lpstat -p "jotbox-$1")"
  fi
  return 1
}
print_note_on() {
  local paper=$1
  lpadmin -d "jotbox-$paper"
  e2e_view_first_note
  e2e_keys p
  e2e_wait_for "P note1.jbx"
  E2E_TIMEOUT=60 e2e_wait_until "the $paper job did not complete" job_done "$paper"
  e2e_keys Escape
  e2e_wait_for "Post Note"
}

# The printed lines: the note file in 80-character lines, in UTF-8.
expected_lines() {
  local text i
  text=$(head -c 1040 "$E2E_WORK/note1.jbx" | iconv -f CP437 -t UTF-8)
  for ((i = 0; i < ${#text}; i += 80)); do
    printf '%s\n' "${text:i:80}"
  done
}

# The PDF's lines as pdftotext lays them out. texttopdf embeds its font
# without a map back to Unicode, so each character comes out as the number of
# its glyph: the same character always as the same code, a blank as code 3.
# Blanks at either end are left out: the layout only estimates the indent.
pdf_lines() {
  pdftotext -layout "$1" - | LC_ALL=C sed 's/\x0c//g; s/\x03/ /g'
}
trimmed() { LC_ALL=C sed 's/^ *//; s/ *$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }

# Every printed line is one line of the PDF, character for character: each
# character of the note always stands for one glyph and no glyph for two
# characters (a missing glyph would make several characters one).
declare -A glyph_of character_of
compare_lines() {
  local paper=$1 n i j want got c g
  local -a wanted printed
  mapfile -t wanted <"$E2E_DIR/expected.txt"
  mapfile -t printed <"$E2E_DIR/$paper.txt"
  [ "${#printed[@]}" -eq "${#wanted[@]}" ] ||
    e2e_fail "$paper: ${#printed[@]} lines in the PDF for ${#wanted[@]} printed (wrapped or lost)"
  for ((i = 0; i < ${#wanted[@]}; i++)); do
    want=${wanted[i]}
    got=${printed[i]}
    [ "${#got}" -eq "${#want}" ] || e2e_fail "$paper: line $((i + 1)) has ${#got} characters, not ${#want}: [$want]"
    for ((j = 0; j < ${#want}; j++)); do
      c=${want:j:1}
      g=${got:j:1}
      if [ -z "${glyph_of[$c]+set}" ]; then
        [ -z "${character_of[$g]+set}" ] || e2e_fail "$paper: [$c] and [${character_of[$g]}] print alike"
        glyph_of[$c]=$g
        character_of[$g]=$c
      fi
      [ "${glyph_of[$c]}" = "$g" ] || e2e_fail "$paper: [$c] does not always print alike (line $((i + 1)))"
    done
  done
}

check_pdf() {
  local paper=$1 pdf=$CUPS_DIR/out/$1.pdf size c
  [ -s "$pdf" ] || e2e_fail "no PDF for $paper"
  pdfinfo "$pdf" >"$E2E_DIR/$paper.info" || e2e_fail "the $paper output is not a PDF"
  grep -Eq '^Pages: +1$' "$E2E_DIR/$paper.info" || e2e_fail "$paper: not one page: $(grep Pages "$E2E_DIR/$paper.info")"
  size=$(sed -n 's/^Page size: *//p' "$E2E_DIR/$paper.info")
  case $paper in
    A4) [[ $size =~ ^595(\.[0-9]+)?\ x\ 84[12] ]] || e2e_fail "A4: page size $size" ;;
    Letter) [[ $size == 612\ x\ 792* ]] || e2e_fail "Letter: page size $size" ;;
  esac
  expected_lines | trimmed >"$E2E_DIR/expected.txt"
  pdf_lines "$pdf" | trimmed >"$E2E_DIR/$paper.txt"
  glyph_of=()
  character_of=()
  compare_lines "$paper"
  # The frames are drawn: each of their characters has a glyph, not a blank.
  for c in ┌ ┐ └ ┘ │ ─; do
    [ -n "${glyph_of[$c]+set}" ] || e2e_fail "the note has no $c"
    [ "${glyph_of[$c]}" != " " ] || e2e_fail "$paper: $c prints as a blank"
  done
  echo "$paper: one page, $size, $(wc -l <"$E2E_DIR/$paper.txt") lines as printed"
}

lpadmin -d "jotbox-${papers[0]}"
# Wine's prefix made and its services started, with the scheduler known,
# before the program: while they start they may take the pane's input.
[ "$case_name" != print_windows ] || bash "$3" cmd /c exit >/dev/null 2>&1 || true
e2e_start "${run[@]}"
# Each text shown before the key that ends it: Wine's console may hold back
# a key that comes in one piece with the text before it.
e2e_past_splash
e2e_type "Printing"
e2e_wait_for "Printing"
e2e_keys Enter
e2e_wait_for "Post Note"
e2e_keys Space
e2e_wait_for "Post Your Note"
e2e_type "note text line"
e2e_wait_for "note text line"
e2e_keys Escape
e2e_wait_for "Post Note"
[ -f "$E2E_WORK/note1.jbx" ] || e2e_fail "note1.jbx was not written"

for paper in "${papers[@]}"; do
  print_note_on "$paper"
  check_pdf "$paper"
done
e2e_keys Escape
e2e_expect_equal 0 "$(e2e_wait_exit)" "exit status"
e2e_pass
