#!/usr/bin/env bash
# Runs a Windows program under wine64: PROGRAM [ARG]... Makes the Wine prefix
# once (WINEPREFIX, or one in the build's temporary folder), keeps Wine's own
# messages out of the output, and exits 77 where wine64 is missing.
set -euo pipefail
wine64=$(command -v wine64 || true)
[ -n "$wine64" ] || [ ! -x /usr/lib/wine/wine64 ] || wine64=/usr/lib/wine/wine64
if [ -z "$wine64" ]; then
  echo "skipped: wine64 is not installed (scripts/install-deps --tests)"
  exit 77
fi
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/jotbox-wine-$(id -u)}
# One prefix for every test that runs at once: the first makes it.
mkdir -p "$WINEPREFIX"
exec 9>"$WINEPREFIX.lock"
flock 9
[ -f "$WINEPREFIX/system.reg" ] || "$wine64" wineboot -i >/dev/null 2>&1
flock -u 9
exec 9>&-
exec "$wine64" "$@"
