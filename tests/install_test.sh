#!/usr/bin/env bash
# The install and the manual pages: an install below DESTDIR puts the
# programs and their pages in place, each page renders without a warning
# and has the sections a sysop looks for, and the uninstall takes away every
# file the install put there.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR "PROGRAMS" "REPORTING"
# (the project's programs, and those of them that make runtime error
# reports, separated by semicolons or blanks)
set -euo pipefail
cmake=$1 build=$2 source=$3
read -r -a programs <<<"${4//;/ }"
read -r -a reporting <<<"${5//;/ }"

for needed in man groff lexgrog; do
  if ! command -v "$needed" >/dev/null; then
    echo "skipped: $needed is not installed"
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export DESTDIR="$scratch/root"
prefix=/opt/dostools
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log"
for p in "${programs[@]}"; do
  [[ -x "$DESTDIR$prefix/bin/$p" ]] || fail "$p is not installed in bin"
  [[ -f "$DESTDIR$prefix/share/man/man1/$p.1" ]] || fail "$p.1 is not installed"
done
# Each program and its page, and nothing else.
installed=$(find "$DESTDIR" -type f | wc -l)
expected=$((2 * ${#programs[@]}))
[[ $installed -eq $expected ]] ||
  fail "the install put $installed files, not $expected"

for p in "${programs[@]}"; do
  page="$DESTDIR$prefix/share/man/man1/$p.1"
  [[ -f "$page" ]] || continue
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$scratch/$p.txt")
  [[ -z "$warnings" ]] || fail "man -l $p.1 warns: $warnings"
  warnings=$(groff -ww -z -man "$page" 2>&1)
  [[ -z "$warnings" ]] || fail "groff warns on $p.1: $warnings"
  lexgrog "$page" >/dev/null || fail "the NAME line of $p.1 cannot be read"
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT \
    EXAMPLES "SEE ALSO"; do
    grep -q "^$section\$" "$scratch/$p.txt" || fail "$p.1 has no $section"
  done
  grep -q DOSDRIVE_ "$scratch/$p.txt" || fail "$p.1 names no DOSDRIVE_ variable"
  grep -q "^       $p " "$scratch/$p.txt" || fail "$p.1 shows no synopsis of $p"
done

# Every number of the runtime error report is told on each tool's page.
for p in "${reporting[@]}"; do
  for error in 2 3 4 5 100 101 103 104 150 152 154 162; do
    grep -qE "^       $error( |\$)" "$scratch/$p.txt" ||
      fail "$p.1 does not tell error $error"
  done
  grep -q "^       255" "$scratch/$p.txt" || fail "$p.1 does not tell status 255"
done

"$cmake" -DMANIFEST="$build/install_manifest.txt" \
  -P "$source/cmake/uninstall.cmake" >"$scratch/uninstall.log"
left=$(find "$DESTDIR" -type f)
[[ -z "$left" ]] || fail "the uninstall left: $left"
[[ ! -e "$build/install_manifest.txt" ]] || fail "the manifest is still there"

if ((failures > 0)); then
  exit 1
fi
echo "installed, rendered and uninstalled: ${programs[*]}"
