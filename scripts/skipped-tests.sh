#!/usr/bin/env bash
# Lists the tests that the last ctest run in a build directory skipped: the
# "***Skipped" lines of ctest's output, which make test keeps in
# <build>/ctest.txt. One line each, sorted, with three fields separated by
# tabs: the test, where it was skipped, and why. For a GoogleTest skip
# (GTEST_SKIP() << reason) that is the file and line of the skip and the
# first line of its reason; for a script that ends with ctest's skip status,
# the script and its "skipped: <reason>" line. Paths are given below
# SOURCE_DIR.
# Usage: skipped-tests.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
output=$1/ctest.txt
log=$1/Testing/Temporary/LastTest.log
[[ -f $output && -f $log ]] || exit 0
awk -v root="${2%/}/" '
  function below_root(path) {
    return index(path, root) == 1 ? substr(path, length(root) + 1) : path
  }
  FILENAME == ARGV[1] {
    if ($0 ~ /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped/) {
      name = $0
      sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name)
      sub(/ *\.*\*\*\*Skipped.*$/, "", name)
      skipped[name] = 1
    }
    next
  }
  /^[0-9]+\/[0-9]+ Test: / {
    test = $0
    sub(/^[0-9]+\/[0-9]+ Test: /, "", test)
    script = ""
    reason_next = 0
    next
  }
  /^Command: / {
    if (match($0, /"[^"]*\.sh"/)) {
      script = below_root(substr($0, RSTART + 1, RLENGTH - 2))
    }
    next
  }
  reason_next {
    reason_next = 0
    if ($0 != "" && $0 !~ /^\[  SKIPPED \]/) reason[test] = $0
    next
  }
  /: Skipped$/ && !(test in where) {
    where[test] = below_root(substr($0, 1, length($0) - length(": Skipped")))
    reason_next = 1
    next
  }
  /^skipped: / && !(test in where) {
    where[test] = script
    reason[test] = substr($0, length("skipped: ") + 1)
  }
  END {
    for (name in skipped) {
      printf "%s\t%s\t%s\n", name,
             name in where && where[name] != "" ? where[name] : "somewhere unsaid",
             name in reason ? reason[name] : "no reason given"
    }
  }
' "$output" "$log" | LC_ALL=C sort
