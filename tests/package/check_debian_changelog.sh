#!/usr/bin/env bash
# The Debian changelog made from CHANGELOG.md: a fixture with an unreleased
# section, two releases, items over several lines, a star item, a semicolon
# and link lines gives the expected entries; Debian's own parser reads that
# and the one made from the project's CHANGELOG.md, whose newest entry is
# the project's version.
#
# Usage: check_debian_changelog.sh <source dir> <project version>
set -euo pipefail

. "$(dirname "$0")/common.sh"

[[ $# -eq 2 ]] || fail "usage: $0 <source dir> <project version>"
source_dir=$1
version=$2
need dpkg-parsechangelog dpkg-dev
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/jotbox-changelog.XXXXXX")
trap 'rm -rf "$work"' EXIT

make_changelog() {
  cmake -DINPUT="$1" -DOUTPUT="$2" -DPACKAGE=jotbox -DMAINTAINER="A Maintainer <maintainer@example.org>" \
    -P "$source_dir/cmake/DebianChangelog.cmake"
}

make_changelog "$here/changelog/CHANGELOG.md" "$work/fixture"
diff -u "$here/changelog/changelog.expected" "$work/fixture" || fail "the fixture's changelog differs (- expected, + made)"
dpkg-parsechangelog -l "$work/fixture" --all >/dev/null || fail "dpkg-parsechangelog cannot read the fixture's changelog"

make_changelog "$source_dir/CHANGELOG.md" "$work/project"
newest=$(dpkg-parsechangelog -l "$work/project" -S Version) || fail "dpkg-parsechangelog cannot read the project's changelog"
[[ $newest == "$version" ]] || fail "the newest entry of CHANGELOG.md is $newest, not the project's version $version"
echo PASS
