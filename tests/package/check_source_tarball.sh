#!/usr/bin/env bash
# Makes the release source tarball from a build tree and checks it as a
# packager would: one folder jotbox-VERSION at the top holding the sources,
# the licence, the README, the changelog and the manual page, and no build
# output or repository files; then unpacks it in a new folder and builds it
# there with the README's steps alone, installs it, runs the unit tests of
# that build, and makes the tarball again from there: with the same
# SOURCE_DATE_EPOCH, byte for byte the same.
#
# As in a build root, nothing is installed and nothing is fetched (the
# README's scripts/install-deps is left out), and the build and the tests use
# at most CTEST_PARALLEL_LEVEL jobs, 2 unless it is set.
#
# Usage: check_source_tarball.sh <build dir> <source dir>
set -euo pipefail

. "$(dirname "$0")/common.sh"

[[ $# -eq 2 ]] || fail "usage: $0 <build dir> <source dir>"
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
config=$build_dir/CPackSourceConfig.cmake
[[ -f $config ]] || fail "no CPackSourceConfig.cmake in $build_dir"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$config")
[[ -n $version ]] || fail "no CPACK_PACKAGE_VERSION in $config"
top=jotbox-$version
jobs=${CTEST_PARALLEL_LEVEL:-2}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || jobs=2
# Every tarball of this check carries the same time stamps.
export SOURCE_DATE_EPOCH=1700000000

work=$(mktemp -d "${TMPDIR:-/tmp}/jotbox-source.XXXXXX")
trap 'rm -rf "$work"' EXIT

step "cpack --config CPackSourceConfig.cmake"
if ! cpack --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
tarball=$work/out/$top.tar.gz
[[ -f $tarball ]] || fail "no $top.tar.gz made: $(ls "$work/out")"

step "contents"
tar -tzf "$tarball" | LC_ALL=C sort >"$work/entries"
outside=$(grep -v "^$top/" "$work/entries" || true)
[[ -z $outside ]] || fail "entries outside $top/: $outside"
for file in CMakeLists.txt LICENSE README.md CHANGELOG.md man/jotbox.1.in scripts/install-deps src/main.cpp; do
  grep -qx "$top/$file" "$work/entries" || fail "the tarball lacks $file"
done
# No build output and nothing of the repository's own.
unwanted=$(grep -E "^$top/(\.git|\.ci/|\.cache/|build[^/]*/|compile_commands\.json$)|/CMakeCache\.txt$|/CMakeFiles/|\.(o|a|deb)$" \
  "$work/entries" || true)
[[ -z $unwanted ]] || fail "the tarball holds build output or repository files: $unwanted"
# In a repository checkout, the tarball holds every file the repository
# tracks, apart from the repository's own.
if git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1; then
  missing=$(git -C "$source_dir" ls-files | grep -Ev '^(\.git|\.ci/)' | sed "s|^|$top/|" | LC_ALL=C sort |
    LC_ALL=C comm -23 - "$work/entries")
  [[ -z $missing ]] || fail "tracked files missing from the tarball: $missing"
fi

step "build from the unpacked tarball with the README's steps"
mkdir "$work/new"
tar -xzf "$tarball" -C "$work/new"
cd "$work/new/$top"
# The README's steps: its configuration word for word, then the build of
# what it installs and of the unit tests (the other tests take the longest to
# build and are the same sources as this tree's), then its install into a
# scratch root.
log=$work/build.log
if ! { cmake -S . -B build &&
  cmake --build build -j"$jobs" --target jotbox jotbox_documents jotbox_unit_tests; } >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  fail "the unpacked tarball does not build"
fi
DESTDIR=$work/root cmake --install build --prefix /usr/local >>"$log" 2>&1 || fail "the unpacked build does not install"
[[ -x $work/root/usr/local/bin/jotbox ]] || fail "no bin/jotbox installed from the unpacked build"

step "unit tests of the unpacked build"
if ! ctest --test-dir build -j"$jobs" -R '^unit\.' >"$work/ctest.log" 2>&1; then
  tail -n 60 "$work/ctest.log" >&2
  fail "the unit tests fail in the unpacked build"
fi
grep "tests passed" "$work/ctest.log"

# A tarball made again from the unpacked sources, with a build tree inside
# them under a name of its own beside the README's, is the same tarball.
step "the tarball made from the unpacked sources"
if ! { cmake -S . -B objects -DBUILD_TESTING=OFF && cpack --config objects/CPackSourceConfig.cmake -B "$work/again"; } \
  >"$work/again.log" 2>&1; then
  cat "$work/again.log" >&2
  fail "cpack failed in the unpacked sources"
fi
tar -tzf "$work/again/$top.tar.gz" | LC_ALL=C sort >"$work/entries.again"
diff "$work/entries" "$work/entries.again" >&2 ||
  fail "the tarball made from the unpacked sources holds other files (- first, + again)"
cmp "$tarball" "$work/again/$top.tar.gz" ||
  fail "the tarball made from the unpacked sources differs in its bytes with the same SOURCE_DATE_EPOCH"
echo PASS
