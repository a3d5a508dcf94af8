#!/usr/bin/env bash
# Builds the release configuration, then builds and runs the whole test
# suite twice: the test configuration, then the same under AddressSanitizer
# and UndefinedBehaviorSanitizer. The project's own code builds with
# -Werror in both. The suites check the release build too: its programs,
# and the package made from them, hold no trace of the test seam.
#
# The log is short: each suite's failures with their output, each skipped
# test with its reason, the reliability figures, and one line of totals at
# the end; ctest's whole output is kept in <suite>/ctest.txt. Both suites
# always run; the status is 1 when any test failed.
# Usage: test-all.sh JOBS RELEASE_DIR TEST_DIR ASAN_DIR CMAKE_FLAGS...
set -uo pipefail
jobs=$1 release_dir=$2 test_dir=$3 asan_dir=$4
shift 4
passed=0 failed=0 skipped=0 status=0

# build DIR FLAGS...: configures and builds one configuration, quietly
# unless it fails.
build() {
  local dir=$1
  shift
  if ! cmake -S . -B "$dir" "$@" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"
    return 1
  fi
  if ! cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1; then
    grep -E 'error|Error' "$dir.build.log" | head -50
    echo "the build of $dir failed: $dir.build.log tells all"
    return 1
  fi
  echo "built $dir"
}

# The skipped tests of the last ctest run in DIR, each with its reason: the
# line after a test's "Skipped", or a script's "skipped: ..." line.
skip_reasons() {
  awk '
    / Test: / { test = $NF; next }
    skip_next { reason[test] = $0; skip_next = 0; next }
    /: Skipped$/ { skip_next = 1; next }
    /^skipped: / { sub(/^skipped: /, ""); reason[test] = $0 }
    END { for (t in reason) printf "skipped %s: %s\n", t, reason[t] }
  ' "$1/Testing/Temporary/LastTest.log" | sort
}

# run_suite DIR FLAGS...: configures, builds and runs one suite.
run_suite() {
  local dir=$1
  shift
  mkdir -p "$(dirname "$dir")"
  build "$dir" "$@" || return 1
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure \
    >"$dir/ctest.txt" 2>&1
  local result=$?
  if ((result != 0)); then
    # The failures, each with its output.
    awk '/\*\*\*(Failed|Exception|Timeout)|^The following tests FAILED/ {
           show = 1 }
         /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* (Passed|Skipped)/ { show = 0 }
         /^ +Start +[0-9]+: / { next }
         show' "$dir/ctest.txt"
  fi
  skip_reasons "$dir"
  scripts/reliability-figures.sh "$dir"
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' \
    "$dir/ctest.txt" | tail -n 1)
  echo "$dir: $summary"
  if [[ -n $summary ]]; then
    local total bad skips
    bad=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    skips=$(grep -cE ' Test +#[0-9]+: .* Skipped' "$dir/ctest.txt" || true)
    passed=$((passed + total - bad - skips))
    failed=$((failed + bad))
    skipped=$((skipped + skips))
  fi
  return "$result"
}

mkdir -p "$(dirname "$release_dir")"
build "$release_dir" -DCMAKE_BUILD_TYPE=Release || status=1
release=$(cd "$release_dir" && pwd)
run_suite "$test_dir" "$@" -DDOSTOOLS_WERROR=ON \
  -DDOSTOOLS_RELEASE_DIR="$release" || status=1
run_suite "$asan_dir" "$@" -DDOSTOOLS_WERROR=ON \
  -DDOSTOOLS_RELEASE_DIR="$release" -DDOSTOOLS_SANITIZE=ON || status=1
echo "make test: $passed tests passed, $failed failed, $skipped skipped," \
  "over both configurations"
exit "$status"
