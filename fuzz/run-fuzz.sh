#!/usr/bin/env bash
# Runs each fuzz target of a fuzz build for a set time. Each corpus starts
# from fuzz/seeds/<target>, fuzz/regressions/<target> (the inputs that once
# failed it), the demo's sample files and, when they lie beside the
# project, the shared real disc lists (read where they are). FUZZ_WORKERS
# (default 1) runs that many fuzzing processes of each target side by side,
# each for the whole time (libFuzzer's -jobs and -workers), sharing the
# corpus. Prints each target's executions (over all its workers) and ends
# non-zero when a target found a failure; the input that caused it is kept
# in <build>/artifacts.
# Usage: run-fuzz.sh BUILD_DIR SECONDS
set -uo pipefail
build=$(cd "$1" && pwd)  # absolute: the workers run in a directory of their own
seconds=$2
here=$(cd "$(dirname "$0")/.." && pwd)
real_lists=$here/../shared/fixtures/real-lists
mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"

workers=${FUZZ_WORKERS:-1}
[[ $workers =~ ^[1-9][0-9]*$ ]] || { echo "FUZZ_WORKERS must be a number of 1 or more" >&2; exit 2; }
failed=()
total=0
targets=(text_file text_number list_line records host_names disc_image archive)
# FUZZ_TARGETS="disc_image" runs only the targets named.
[[ -n ${FUZZ_TARGETS:-} ]] && read -r -a targets <<<"$FUZZ_TARGETS"
for target in "${targets[@]}"; do
  seeds=("$here/fuzz/seeds/$target")
  [[ -d $here/fuzz/regressions/$target ]] && seeds+=("$here/fuzz/regressions/$target")
  case $target in
    text_file | list_line | records) seeds+=("$here/demo/sample") ;;
  esac
  if [[ $target == text_file || $target == list_line ]] && [[ -d $real_lists ]]; then
    seeds+=("$real_lists")
  fi
  case $target in
    text_file | records) max_len=100000 ;;  # past the readers' buffers
    host_names) max_len=96 ;;
    disc_image) max_len=131072 ;;  # a small image, or a cue sheet and its bin
    archive) max_len=65536 ;;      # a small archive and its member
    *) max_len=300 ;;
  esac
  corpus=$build/corpus/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus"
  parallel=()
  # With several workers libFuzzer writes each one's log (fuzz-N.log) in
  # the current directory and copies it into its own output at the end.
  jobs_dir=$build/logs/$target.workers
  rm -rf "$jobs_dir" && mkdir -p "$jobs_dir"
  ((workers > 1)) && parallel=(-jobs="$workers" -workers="$workers")
  (cd "$jobs_dir" && "$build/fuzz/fuzz_$target" "$corpus" "${seeds[@]}" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=25 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "${parallel[@]}") >"$log" 2>&1
  status=$?
  # Each worker's last statistics, summed.
  runs=0
  for n in $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" |
    grep -o '[0-9]*$'); do
    runs=$((runs + n))
  done
  total=$((total + runs))
  if [[ $status -eq 0 ]]; then
    echo "fuzz $target: $runs executions in ${seconds}s on $workers worker(s), nothing found"
  else
    echo "fuzz $target: FAILED after $runs executions (see $log)"
    grep -m5 -E 'ERROR|check failed|SUMMARY' "$log" || true
    failed+=("$target")
  fi
done
echo "fuzz: $total executions in all"
[[ ${#failed[@]} -eq 0 ]] || { echo "fuzz: failures in ${failed[*]}"; exit 1; }
