#!/usr/bin/env bash
# Prints the reliability figures from the last ctest run in a build
# directory: each test's line (the fault matrix, the real Ctrl-C, and the
# reliability test's kills, file-size limits and runs at once), then the
# totals of the fault matrix and of the kills.
# Usage: reliability-figures.sh BUILD_DIR
set -euo pipefail
log=$1/Testing/Temporary/LastTest.log
[[ -f $log ]] || exit 0
grep -h -E '^(fault matrix|real Ctrl-C|reliability): ' "$log" | sort -u || true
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
  }' || true
grep -h -E '^reliability: [a-z]+ killed ' "$log" | sort -u | awk '
  {
    for (i = 1; i < NF; i++) {
      if ($i == "killed") kills += $(i + 1)
      if ($i == "torn:") torn += $(i + 1)
      if ($i == "SIGKILL:") pieces += $(i + 1)
    }
    tests++
  }
  END {
    if (tests > 0) {
      printf "reliability, all kills: %d sent, %d boards or listings torn, " \
             "%d listings ending in a piece after SIGKILL\n", kills, torn, pieces
    }
  }' || true
