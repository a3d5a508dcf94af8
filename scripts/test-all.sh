#!/usr/bin/env bash
# Builds and runs the whole test suite twice: the test configuration, then
# the same under AddressSanitizer and UndefinedBehaviorSanitizer; prints the
# reliability figures after each and one line of totals at the end. Both
# configurations always run; the status is 1 when any test failed.
# Usage: test-all.sh JOBS TEST_DIR ASAN_DIR CMAKE_FLAGS...
set -uo pipefail
jobs=$1 test_dir=$2 asan_dir=$3
shift 3
passed=0 failed=0 status=0

# run_suite DIR EXTRA_FLAGS...: configures, builds and runs one suite.
run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null || return 1
  cmake --build "$dir" -j "$jobs" || return 1
  local summary
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure | tee "$dir/ctest.txt"
  local result=${PIPESTATUS[0]}
  scripts/reliability-figures.sh "$dir"
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' \
    "$dir/ctest.txt" | tail -n 1)
  if [[ -n $summary ]]; then
    local total bad
    bad=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  fi
  return "$result"
}

run_suite "$test_dir" "$@" || status=1
run_suite "$asan_dir" "$@" -DDOSTOOLS_SANITIZE=ON || status=1
echo "make test: $passed tests passed, $failed failed, over both configurations"
exit "$status"
