#!/usr/bin/env bash
# The Debian package: CPack packs this build tree into a scratch directory;
# the package holds the programs in /usr/bin, stripped and without a
# run path, their pages gzipped in /usr/share/man/man1 and the README, the
# changelog, the copyright and the doc/ pages in /usr/share/doc/<package>; its control
# fields carry the project's version and the dependencies dpkg-shlibdeps
# worked out; unpacked with dpkg -x, each program tells its version; and
# lintian, when installed, finds no error in it.
# Usage: package_test.sh CPACK BUILD_DIR SOURCE_DIR VERSION "PROGRAMS"
# (BUILD_DIR a release build; the project's programs, separated by
# semicolons or blanks)
set -euo pipefail
cpack=$1 build=$2 source=$3 version=$4
read -r -a programs <<<"${5//;/ }"
package=bbs-cdrom-tools
if [[ -z $build || ! -f $build/CPackConfig.cmake ]]; then
  echo "skipped: no release build to pack was given (make test builds one)"
  exit 77
fi
doc=usr/share/doc/$package

for needed in "$cpack" dpkg dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file \
  readelf strip gzip; do
  if ! command -v "$needed" >/dev/null; then
    echo "skipped: $needed is not installed (make deb installs what it needs)"
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/out" -G DEB \
  >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack did not build the package"
  exit 1
fi
deb=$scratch/out/${package}_${version}_$(dpkg --print-architecture).deb
if [[ ! -f $deb ]]; then
  cat "$scratch/cpack.log"
  echo "FAIL: no $(basename "$deb") in the output: $(ls "$scratch/out")"
  exit 1
fi

# What it holds: every path under /usr, none in /usr/local.
dpkg-deb -c "$deb" | tee "$scratch/contents.txt"
awk '{ print $6 }' "$scratch/contents.txt" | sed 's|^\./||; s|/$||' |
  grep -v '^$' >"$scratch/paths.txt"
grep -v -e '^usr$' -e '^usr/' "$scratch/paths.txt" &&
  fail "paths outside /usr: $(grep -v -e '^usr$' -e '^usr/' "$scratch/paths.txt")"
grep '^usr/local' "$scratch/paths.txt" && fail "paths in /usr/local"
grep -v -e '^usr/bin/' -e '^usr/share/man/man1/' -e "^$doc/" "$scratch/paths.txt" |
  grep -v -x -e usr -e usr/bin -e usr/share -e usr/share/man \
    -e usr/share/man/man1 -e usr/share/doc -e "$doc" >"$scratch/other.txt" &&
  fail "files the package should not hold: $(cat "$scratch/other.txt")"
for p in "${programs[@]}"; do
  grep -qE "^-rwxr-xr-x root/root .* \./usr/bin/$p\$" "$scratch/contents.txt" ||
    fail "no program usr/bin/$p, mode 755, owned by root"
  grep -qx "usr/share/man/man1/$p.1.gz" "$scratch/paths.txt" ||
    fail "no manual page usr/share/man/man1/$p.1.gz"
done
grep -q '^usr/share/man/man1/.*\.1$' "$scratch/paths.txt" &&
  fail "a manual page that is not gzipped"
for f in copyright changelog.gz README.md.gz; do
  grep -qx "$doc/$f" "$scratch/paths.txt" || fail "no $doc/$f"
done
# The pages the README links to, in doc/ beside it.
for page in "$source"/doc/*.md; do
  f=doc/$(basename "$page").gz
  grep -qx "$doc/$f" "$scratch/paths.txt" || fail "no $doc/$f"
done

# The control fields.
dpkg-deb -I "$deb" | tee "$scratch/info.txt"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == "$package" ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Section) == utils ]] || fail "Section is '$(field Section)'"
[[ $(field Priority) == optional ]] || fail "Priority is '$(field Priority)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] ||
  fail "Maintainer is not 'name <address>': '$(field Maintainer)'"
description=$(field Description)
summary=$(head -n 1 <<<"$description")
[[ -n $summary && ${#summary} -le 80 ]] ||
  fail "the short description is empty or too long: '$summary'"
(($(wc -l <<<"$description") > 3)) || fail "no long description"
depends=$(field Depends)
for library in libc6 libstdc++6; do
  [[ $depends == *"$library"* ]] || fail "Depends names no $library: '$depends'"
done
# Disc images are read by the tools' own code: no disc library is needed.
for library in libiso9660 libcdio; do
  [[ $depends != *"$library"* ]] || fail "Depends names $library: '$depends'"
done
[[ $depends =~ \(\>=\ [0-9] ]] || fail "Depends has no versions: '$depends'"

# The files themselves, unpacked.
dpkg -x "$deb" "$scratch/root"
for p in "${programs[@]}"; do
  bin=$scratch/root/usr/bin/$p
  [[ -x $bin ]] || continue
  file -b "$bin" | grep -q ', stripped' || fail "$p is not stripped"
  if readelf -d "$bin" | grep -qE 'RPATH|RUNPATH'; then
    fail "$p has a run path: $(readelf -d "$bin" | grep -E 'RPATH|RUNPATH')"
  fi
  set +e
  out=$("$bin" --version 2>"$scratch/$p.err")
  status=$?
  set -e
  [[ $status -eq 0 ]] || fail "$p --version ends with status $status"
  [[ $out == "$p $version" ]] || fail "$p --version shows '$out'"
  [[ ! -s $scratch/$p.err ]] || fail "$p --version writes: $(cat "$scratch/$p.err")"
  # The test seam and its variables are in test builds only.
  grep -q DOSTEST_ "$bin" && fail "$p holds the test seam's variable names"
done
# gzip -9n: the maximum compression flag, no name and no time stamp.
for gz in "$scratch"/root/usr/share/man/man1/*.gz "$scratch/root/$doc"/*.gz \
  "$scratch/root/$doc"/doc/*.gz; do
  [[ -f $gz ]] || continue
  gzip -t "$gz" || fail "$(basename "$gz") is not a good gzip file"
  header=$(od -A n -t x1 -N 10 "$gz" | tr -d ' \n')
  [[ $header == 1f8b0800000000000203 ]] ||
    fail "$(basename "$gz") is not made by gzip -9n (header $header)"
done
if [[ -f $scratch/root/$doc/changelog.gz ]]; then
  zcat "$scratch/root/$doc/changelog.gz" | cmp -s - "$source/CHANGELOG" ||
    fail "changelog.gz is not CHANGELOG"
fi
changelog_version=$(dpkg-parsechangelog -l "$source/CHANGELOG" -S Version)
[[ $changelog_version == "$version" ]] ||
  fail "CHANGELOG's latest release is $changelog_version, not $version"
copyright=$scratch/root/$doc/copyright
if [[ -f $copyright ]]; then
  head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "the copyright file is not in Debian's machine-readable form"
  grep -q '^License: GPL-3+$' "$copyright" || fail "the copyright names no GPL-3+"
  grep -q '/usr/share/common-licenses/GPL-3' "$copyright" ||
    fail "the copyright does not point to the licence's text"
fi

# lintian: an error fails the test; warnings and notes are shown (this
# build does not take Debian's hardening flags as make deb's build does, so
# notes on hardening are to be expected here).
if command -v lintian >/dev/null; then
  set +e
  lintian --fail-on error --display-info "$deb" >"$scratch/lintian.txt" 2>&1
  status=$?
  set -e
  grep -v '^running with root privileges' "$scratch/lintian.txt" || true
  [[ $status -eq 0 ]] || fail "lintian finds errors (status $status)"
else
  echo "lintian is not installed: the package is not checked by it"
fi

if ((failures > 0)); then
  exit 1
fi
echo "packaged, listed, unpacked and run: $(basename "$deb")"
