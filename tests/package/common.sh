# What every package check shares, sourced by each after `set -euo pipefail`:
#   fail MESSAGE   the check failed ("FAIL: MESSAGE" on standard error)
#   step TEXT      a heading for the next part of the check

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "== $*"; }
