#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks what a user gets:
# that lintian finds no error and no warning in it, the control fields
# (computed Depends among them), the copyright file and the changelog made
# from CHANGELOG.md, the desktop entry and its icon, that the unpacked binary
# starts in an 80x25 terminal and shows its splash screen, that it carries
# the hardening of a distribution's binaries, and that the manual page renders
# without warnings.
#
# Usage: check_package.sh <build dir>
set -euo pipefail

. "$(dirname "$0")/common.sh"

[[ $# -eq 1 ]] || fail "usage: $0 <build dir>"
build_dir=$(cd "$1" && pwd)
config=$build_dir/CPackConfig.cmake
[[ -f $config ]] || fail "no CPackConfig.cmake in $build_dir"
# CPack's Debian generator finds the binaries with file and their Depends with
# dpkg-shlibdeps; the rest lint and run what it made.
need file file
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need lintian lintian
need desktop-file-validate desktop-file-utils
need groff groff-base
need mandoc mandoc
need man man-db
need tmux tmux

work=$(mktemp -d "${TMPDIR:-/tmp}/jotbox-package.XXXXXX")
socket=pkgtest-$$
# The tmux server's socket lives in the scratch directory and goes with it.
export TMUX_TMPDIR=$work
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# --- Build the package --------------------------------------------------
step "cpack -G DEB"
if ! cpack -G DEB --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
shopt -u nullglob
[[ ${#debs[@]} -eq 1 ]] || fail "expected one .deb, found ${#debs[@]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

# --- lintian ------------------------------------------------------------
# Informational tags may stay; an error or a warning fails.
step "lintian"
if ! lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log" >&2
  fail "lintian reports errors or warnings"
fi
grep -v 'running with root privileges' "$work/lintian.log" || true

# --- Control fields -----------------------------------------------------
step "control fields"
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  local name=$1 want=$2 got
  got=$(field "$name")
  [[ $got == "$want" ]] || fail "$name is '$got', expected '$want'"
}
project_version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$config")
[[ -n $project_version ]] || fail "no CPACK_PACKAGE_VERSION in $config"
expect_field Package jotbox
expect_field Version "$project_version"
expect_field Section utils
expect_field Priority optional
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ -n $(field Description) ]] || fail "no Description"

depends=$(field Depends)
echo "Depends: $depends"
# Package names in a Depends list stand at its start or after ", ".
has_dependency() { grep -Eq "(^|, *)($1)( |,|\$)" <<<"$depends"; }
# dpkg-shlibdeps gives each library the lowest version the binary's symbols need.
has_dependency 'libc6 \(>= [0-9.]+\)' || fail "Depends lacks libc6 with the version the binary needs"
has_dependency 'libtinfo[0-9]+|libncursesw?[0-9]+' || fail "Depends lacks the tinfo/ncurses library"

# --- Unpack into a scratch root -----------------------------------------
step "dpkg -x"
root=$work/root
dpkg -x "$deb" "$root"
binary=$root/usr/bin/jotbox
[[ -x $binary ]] || fail "no executable usr/bin/jotbox in the package"
manpage=
for candidate in "$root"/usr/share/man/man1/jotbox.1.gz "$root"/usr/share/man/man1/jotbox.1; do
  [[ -f $candidate ]] && { manpage=$candidate; break; }
done
[[ -n $manpage ]] || fail "no manual page usr/share/man/man1/jotbox.1[.gz] in the package"

# --- Documents ----------------------------------------------------------
step "copyright and changelog"
doc=$root/usr/share/doc/jotbox
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -q '^Comment: SPDX-License-Identifier: MIT$' "$doc/copyright" || fail "the copyright file names no SPDX licence"
# The newest entry is this version's, from CHANGELOG.md.
entry=$(gzip -dc "$doc/changelog.gz" | head -n 1)
[[ $entry == "jotbox ($project_version) "* ]] || fail "the changelog starts with '$entry', not version $project_version"
grep -q "^## \[$project_version\] - " "$(dirname "$0")/../../CHANGELOG.md" || fail "CHANGELOG.md has no entry for $project_version"

step "desktop entry"
desktop=$root/usr/share/applications/jotbox.desktop
[[ -f $desktop ]] || fail "no usr/share/applications/jotbox.desktop in the package"
desktop-file-validate "$desktop" || fail "desktop-file-validate finds faults in the desktop entry"
desktop_key() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(desktop_key Terminal) == true ]] || fail "the desktop entry does not start the program in a terminal"
[[ -x $root/usr/bin/$(desktop_key Exec) ]] || fail "the desktop entry's Exec is not the packaged binary"
[[ -f $root/usr/share/icons/hicolor/scalable/apps/$(desktop_key Icon).svg ]] || fail "the desktop entry's icon is not in the package"

# --- Hardening ----------------------------------------------------------
step "hardening"
dynamic=$(readelf -d "$binary")
grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "no immediate binding (BIND_NOW)"
readelf -h "$binary" | grep -Eq 'Type: +DYN' || fail "not a position-independent executable"
readelf -lW "$binary" | grep -q GNU_RELRO || fail "no RELRO segment"
imports=$(nm -D --undefined-only "$binary")
grep -q '__stack_chk_fail' <<<"$imports" || fail "no stack protector (__stack_chk_fail not called)"
# Fortified calls come with the optimiser, and not with the sanitizers.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
if [[ $(cache_value CMAKE_BUILD_TYPE) =~ ^(Release|RelWithDebInfo|MinSizeRel)$ && $(cache_value JOTBOX_SANITIZE) != ON ]]; then
  fortified=$(grep -E ' U __[a-z_]+_chk(@|$)' <<<"$imports" | grep -v __stack_chk_fail || true)
  [[ -n $fortified ]] || fail "no fortified calls (*_chk)"
  echo "fortified:" $(awk '{print $2}' <<<"$fortified")
else
  echo "not an optimised build: fortified calls not expected"
fi
echo "BIND_NOW, PIE, RELRO, stack protector"

# --- Manual page --------------------------------------------------------
step "manual page"
page_source() {
  if [[ $manpage == *.gz ]]; then gzip -dc "$manpage"; else cat "$manpage"; fi
}
if ! page_source | groff -ww -z -man 2>"$work/groff.err"; then
  cat "$work/groff.err" >&2
  fail "groff failed on the manual page"
fi
if [[ -s $work/groff.err ]]; then
  cat "$work/groff.err" >&2
  fail "groff warns about the manual page"
fi
# Style messages may stay; a warning or worse fails.
page_source >"$work/jotbox.1"
mandoc -T lint -W warning "$work/jotbox.1" || fail "mandoc -T lint warns about the manual page"
MANWIDTH=80 MANPAGER=cat PAGER=cat man -l "$manpage" >"$work/man.txt" 2>"$work/man.err" || {
  cat "$work/man.err" >&2
  fail "man -l failed"
}
grep -q -e 'JOT-BOX' -e 'jotbox' "$work/man.txt" || fail "man -l output names neither JOT-BOX nor jotbox"

# --- The binary in an 80x25 terminal ------------------------------------
step "splash screen in tmux"
unset TMUX
tmux_() { tmux -L "$socket" "$@"; }
# A dead pane stays, so that what the program showed can still be read.
printf 'set -g remain-on-exit on\n' >"$work/tmux.conf"
mkdir "$work/run"
tmux_ -f "$work/tmux.conf" new-session -d -s jotbox -x 80 -y 25 -c "$work/run" \
  env LANG=C.UTF-8 LC_ALL=C.UTF-8 "$binary"

# The splash image: the shade character on every row, the version at the
# bottom right.
splash_shown() {
  local -a rows
  mapfile -t rows <<<"$1"
  [[ ${#rows[@]} -ge 25 ]] || return 1
  local r
  for ((r = 0; r < 25; r++)); do
    [[ ${rows[r]} == *░* ]] || return 1
  done
  [[ ${rows[24]} =~ V1\.0(░)*$ ]]
}

screen=
shown=0
for ((attempt = 0; attempt < 50; attempt++)); do
  screen=$(tmux_ capture-pane -p -t jotbox 2>/dev/null || true)
  if splash_shown "$screen"; then
    shown=1
    break
  fi
  [[ $(tmux_ display-message -p -t jotbox '#{pane_dead}' 2>/dev/null) == 1 ]] && break
  sleep 0.1
done
if [[ $shown -ne 1 ]]; then
  echo "--- screen:" >&2
  printf '%s\n' "$screen" >&2
  if [[ $(tmux_ display-message -p -t jotbox '#{pane_dead}' 2>/dev/null) == 1 ]]; then
    fail "the program ended with status $(tmux_ display-message -p -t jotbox '#{pane_dead_status}') without showing its splash screen"
  fi
  fail "the splash screen did not appear within 5 seconds"
fi
echo "splash screen shown"

# Splash, title screen, main screen: one ESC each ends the run.
for ((i = 0; i < 3; i++)); do
  tmux_ send-keys -t jotbox Escape 2>/dev/null || true
  sleep 0.3
done
tmux_ kill-server 2>/dev/null || true

echo "PASS"
