#!/usr/bin/env bash
# The Windows release zip, made from the build tree: its files, and a
# program that needs no DLL but Windows' own.
# Run as: check_release_zip.sh BUILD-DIR JOTBOX.EXE OBJDUMP VERSION
set -euo pipefail
build=$1
program=$2
objdump=$3
version=$4
fail() {
  echo "FAILED: $1" >&2
  exit 1
}

command -v "$objdump" >/dev/null 2>&1 || [ -x "$objdump" ] || {
  echo "SKIPPED: $objdump is missing (binutils-mingw-w64, with g++-mingw-w64-x86-64-posix)" >&2
  exit 77
}
# Windows' own DLLs, which every installation has.
system_dlls='^(kernel32|advapi32|msvcrt|winspool\.drv|user32|ntdll)(\.dll)?$'
dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || fail "objdump found no DLL that jotbox.exe imports"
while read -r dll; do
  echo "$dll" | tr '[:upper:]' '[:lower:]' | grep -Eq "$system_dlls" || fail "jotbox.exe needs $dll"
done <<<"$dlls"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP -B "$work" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  fail "cpack could not make the zip"
}
zip="$work/jotbox-$version-windows-x86_64.zip"
[ -f "$zip" ] || fail "no $zip"
listing=$(cd "$work" && cmake -E tar tf "$zip" | sort)
wanted=$(for file in LICENSE README.md jotbox.exe jotbox.txt; do echo "jotbox-$version-windows-x86_64/$file"; done | sort)
[ "$(grep -v '/$' <<<"$listing")" = "$wanted" ] || fail "the zip holds: $listing"
(cd "$work" && cmake -E tar xf "$zip")
grep -q "jotbox $version" "$work/jotbox-$version-windows-x86_64/jotbox.txt" || fail "the manual's text lacks its version"
! grep -q $'\b' "$work/jotbox-$version-windows-x86_64/jotbox.txt" || fail "the manual's text is overstruck"
cmp -s "$program" "$work/jotbox-$version-windows-x86_64/jotbox.exe" || fail "the zip's jotbox.exe is not the one built"
echo "ok: the release zip"
