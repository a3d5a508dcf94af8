#!/usr/bin/env bash
# Builds the release configuration, then builds and runs the whole test
# suite twice: the test configuration, then the same under AddressSanitizer
# and UndefinedBehaviorSanitizer. The project's own code builds with
# -Werror in both. The suites check the release build too: its programs,
# and the package made from them, hold no trace of the test seam.
#
# The log is short: each suite's failures with their output, each skipped
# test with where it was skipped and why, the reliability figures, and one
# line of totals at the end, which counts the skipped tests with their
# reasons; ctest's whole output is kept in <suite>/ctest.txt. Both suites
# always run; the status is 1 when any test failed.
# Usage: test-all.sh JOBS RELEASE_DIR TEST_DIR ASAN_DIR CMAKE_FLAGS...
set -uo pipefail
jobs=$1 release_dir=$2 test_dir=$3 asan_dir=$4
shift 4
passed=0 failed=0 skipped=0 status=0
# Every skipped test of both suites, as scripts/skipped-tests.sh lists them.
all_skips=""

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
         /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .*(Passed|\*\*\*Skipped)/ { show = 0 }
         /^ +Start +[0-9]+: / { next }
         show' "$dir/ctest.txt"
  fi
  local skips
  skips=$(scripts/skipped-tests.sh "$dir" "$PWD")
  if [[ -n $skips ]]; then
    awk -F '\t' '{ printf "skipped %s (%s): %s\n", $1, $2, $3 }' <<<"$skips"
    all_skips+=$skips$'\n'
  fi
  scripts/reliability-figures.sh "$dir"
  local summary skip_count
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' \
    "$dir/ctest.txt" | tail -n 1)
  skip_count=$(grep -c . <<<"$skips")
  echo "$dir: $summary${summary:+ ($skip_count skipped)}"
  if [[ -n $summary ]]; then
    local total bad
    bad=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    passed=$((passed + total - bad - skip_count))
    failed=$((failed + bad))
    skipped=$((skipped + skip_count))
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
# The skips' reasons, the most common first, each with its count.
reasons=$(printf '%s' "$all_skips" |
  awk -F '\t' 'NF { n[$3]++ } END { for (r in n) printf "%d\t%s\n", n[r], r }' |
  sort -t $'\t' -k1,1nr -k2 |
  awk -F '\t' '{ printf "%s%s: %d", (NR > 1 ? "; " : ""), $2, $1 }')
echo "make test: $passed tests passed, $failed failed," \
  "$skipped skipped${reasons:+ ($reasons)}, over both configurations"
exit "$status"
