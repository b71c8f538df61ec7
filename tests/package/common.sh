# What every package check shares, sourced by each after `set -euo pipefail`:
#   fail MESSAGE          the check failed ("FAIL: MESSAGE" on standard error)
#   skip MESSAGE          the check cannot run here (exit 77, "SKIPPED: MESSAGE")
#   need COMMAND PACKAGE  skip unless COMMAND is there (from the Debian PACKAGE)
#   step TEXT             a heading for the next part of the check

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}
need() {
  command -v "$1" >/dev/null || skip "$1 is missing (package $2; scripts/install-deps --tests installs it)"
}
step() { echo "== $*"; }
