#!/usr/bin/env bash
# The release build's programs, which make install and the package take:
# none holds the test seam or the names of its variables.
# Usage: release_test.sh RELEASE_DIR "PROGRAMS" (the project's programs,
# separated by semicolons or blanks)
set -uo pipefail
release=$1
read -r -a programs <<<"${2//;/ }"
if [[ -z $release || ! -d $release ]]; then
  echo "skipped: no release build was given (make test builds one)"
  exit 77
fi
failures=0
for p in "${programs[@]}"; do
  bin=$release/$p/$p
  if [[ ! -x $bin ]]; then
    echo "FAIL: no program $bin"
    failures=$((failures + 1))
    continue
  fi
  names=$(grep -aoE 'DOSTEST_[A-Z_]+' "$bin" | sort -u | tr '\n' ' ')
  if [[ -n $names ]]; then
    echo "FAIL: $p holds the test seam's variables: $names"
    failures=$((failures + 1))
  fi
done
((failures == 0)) || exit 1
echo "the release programs hold no trace of the test seam: ${programs[*]}"
