#!/bin/sh
# Run by ctest after the tests (CTestCustom.cmake): names each test of the run
# that was skipped, and why, from the run's log. ctest itself lists skipped
# tests without their reasons, which only `ctest -V` would show.
#
# A test's reason is its "SKIPPED: REASON" line (the scripts' convention) or
# the message of a GoogleTest skip (the line after "FILE:LINE: Skipped").
#
# Usage: report_skips.sh <build dir>
log=$1/Testing/Temporary/LastTest.log.tmp
[ -f "$log" ] || log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  function finish() {
    if (skipped) {
      if (reason == "") reason = "(no reason given)"
      lines[++count] = "  " name ": " reason
    }
    name = ""; reason = ""; skipped = 0; after_gtest_skip = 0
  }
  /^[0-9]+\/[0-9]+ Test: / { finish(); name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
  name == "" { next }
  /^SKIPPED: / { skipped = 1; if (reason == "") { reason = $0; sub(/^SKIPPED: /, "", reason) }; next }
  after_gtest_skip { after_gtest_skip = 0; if (reason == "" && $0 !~ /^\[  SKIPPED \]/) reason = $0 }
  /^[^ ].*:[0-9]+: Skipped$/ { skipped = 1; after_gtest_skip = 1; next }
  /^\[  SKIPPED \] / { skipped = 1 }
  END {
    finish()
    if (count == 0) exit 0
    print ""
    print "Skipped, and why:"
    for (i = 1; i <= count; i++) print lines[i]
  }
' "$log"
exit 0
