#!/usr/bin/env bash
# Installs a build tree with DESTDIR and a prefix, as a packager or a user
# with `cmake --install` does, and checks that exactly the program, its manual
# page, desktop entry and icon, the licence and the README arrive, each where
# the FHS expects it (the documents where CMAKE_INSTALL_DOCDIR says), that the
# installed program runs, and that the manual page names the project's
# version and its release date from CHANGELOG.md.
#
# Usage: check_install.sh <build dir> <source dir>
set -euo pipefail

. "$(dirname "$0")/common.sh"

[[ $# -eq 2 ]] || fail "usage: $0 <build dir> <source dir>"
build_dir=$1
source_dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/jotbox-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
# GNUInstallDirs leaves the cache empty for its default.
docdir=$(cache_value CMAKE_INSTALL_DOCDIR)
datarootdir=$(cache_value CMAKE_INSTALL_DATAROOTDIR)
[[ -n $docdir ]] || docdir=${datarootdir:-share}/doc/jotbox
[[ -n $docdir && $docdir != /* ]] || fail "CMAKE_INSTALL_DOCDIR is '$docdir', not a folder under the prefix"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
[[ -n $version ]] || fail "no CMAKE_PROJECT_VERSION in $build_dir/CMakeCache.txt"
release_date=$(sed -n "s/^## \[$version\] - \([0-9-]*\)\$/\1/p" "$source_dir/CHANGELOG.md")
[[ -n $release_date ]] || fail "CHANGELOG.md has no entry for $version"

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
    "$docdir/LICENSE" \
    "$docdir/README.md" \
    share/icons/hicolor/scalable/apps/jotbox.svg \
    share/man/man1/jotbox.1.gz | LC_ALL=C sort)
  installed=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
  if [[ $installed != "$expected" ]]; then
    diff <(echo "$expected") <(echo "$installed") >&2 || true
    fail "--prefix $prefix installed other files than expected (- expected, + installed)"
  fi

  [[ -x $root/bin/jotbox ]] || fail "bin/jotbox is not executable"
  "$root/bin/jotbox" --version </dev/null | head -n 1 | grep -qx 'jotbox [0-9.]*' || fail "the installed jotbox does not answer --version"
  gzip -t "$root/share/man/man1/jotbox.1.gz" || fail "the manual page is not a valid gzip file"
  # Nothing of the folders it was built in, in the debug information either.
  if [[ $(cache_value JOTBOX_HAS_FILE_PREFIX_MAP) == 1 ]]; then
    for folder in "$source_dir" "$build_dir"; do
      ! grep -qaF "$(cd "$folder" && pwd)" "$root/bin/jotbox" || fail "bin/jotbox holds the path of $folder"
    done
  fi
  header=$(gzip -dc "$root/share/man/man1/jotbox.1.gz" | grep -m 1 '^\.TH ')
  [[ $header == ".TH JOTBOX 1 $release_date \"jotbox $version\" "* ]] ||
    fail "the manual page's header '$header' does not name version $version of $release_date"
  cmp -s <(gzip -dc "$root/share/man/man1/jotbox.1.gz" | grep -v '^\.TH ' | sed "s/jotbox $version/jotbox @PROJECT_VERSION@/") \
    <(grep -v '^\.TH ' "$source_dir/man/jotbox.1.in") || fail "the installed manual page is not man/jotbox.1.in"
  for document in LICENSE README.md; do
    cmp -s "$root/$docdir/$document" "$source_dir/$document" || fail "$docdir/$document differs from $document"
  done
done
echo PASS
