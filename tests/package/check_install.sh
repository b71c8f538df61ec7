#!/usr/bin/env bash
# Installs a build tree with DESTDIR and a prefix, as a packager or a user
# with `cmake --install` does, and checks that exactly the program, its manual
# page, desktop entry and icon, the licence and the README arrive, each where
# the FHS expects it, and that the installed program runs.
#
# Usage: check_install.sh <build dir> <source dir>
set -euo pipefail

. "$(dirname "$0")/common.sh"

[[ $# -eq 2 ]] || fail "usage: $0 <build dir> <source dir>"
build_dir=$1
source_dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/jotbox-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

for prefix in /usr/local /usr /opt/jotbox; do
  echo "== cmake --install --prefix $prefix"
  stage=$work/stage${prefix//\//_}
  DESTDIR=$stage cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    fail "cmake --install --prefix $prefix failed"
  }
  root=$stage$prefix
  # Nothing lands outside the prefix, and nothing but these files in it.
  outside=$(find "$stage" -mindepth 1 \( -type f -o -type l \) ! -path "$root/*")
  [[ -z $outside ]] || fail "installed outside $prefix: $outside"
  expected=$(printf '%s\n' \
    bin/jotbox \
    share/applications/jotbox.desktop \
    share/doc/jotbox/LICENSE \
    share/doc/jotbox/README.md \
    share/icons/hicolor/scalable/apps/jotbox.svg \
    share/man/man1/jotbox.1.gz)
  installed=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
  if [[ $installed != "$expected" ]]; then
    diff <(echo "$expected") <(echo "$installed") >&2 || true
    fail "--prefix $prefix installed other files than expected (- expected, + installed)"
  fi

  [[ -x $root/bin/jotbox ]] || fail "bin/jotbox is not executable"
  "$root/bin/jotbox" --version </dev/null | head -n 1 | grep -qx 'jotbox [0-9.]*' || fail "the installed jotbox does not answer --version"
  gzip -t "$root/share/man/man1/jotbox.1.gz" || fail "the manual page is not a valid gzip file"
  cmp -s <(gzip -dc "$root/share/man/man1/jotbox.1.gz") "$source_dir/man/jotbox.1" || fail "the installed manual page is not man/jotbox.1"
  for document in LICENSE README.md; do
    cmp -s "$root/share/doc/jotbox/$document" "$source_dir/$document" || fail "share/doc/jotbox/$document differs from $document"
  done
done
echo PASS
