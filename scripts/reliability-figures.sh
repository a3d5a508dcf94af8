#!/usr/bin/env bash
# Prints the fault matrix's figures from the last ctest run in a build
# directory: each test's line, then the totals over all of them.
# Usage: reliability-figures.sh BUILD_DIR
set -euo pipefail
log=$1/Testing/Temporary/LastTest.log
[[ -f $log ]] || exit 0
grep -h -E '^(fault matrix|real Ctrl-C): ' "$log" | sort -u || true
grep -h -E '^fault matrix: ' "$log" | sort -u | awk '
  {
    for (i = 1; i < NF; i++) {
      if ($(i + 1) == "faults") faults += $i
      if ($(i + 1) == "survived,") survived += $i
      if ($(i + 1) == "runs") runs += $i
    }
    tests++
  }
  END {
    if (tests > 0) {
      printf "fault matrix, all: %d faults injected, %d survived, %d runs\n",
             faults, survived, runs
    }
  }'
