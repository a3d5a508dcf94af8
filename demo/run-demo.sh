#!/usr/bin/env bash
# Runs the tools on a scratch copy of the sample board and shows what each
# one put on the screen. Usage: run-demo.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
scratch="$build/demo"

rm -rf "$scratch"
mkdir -p "$scratch"
cp -r "$here/sample/." "$scratch/"
export DOSDRIVE_C="$scratch/c"
export DOSDRIVE_D="$scratch/disc"
mkdir -p "$DOSDRIVE_D"

# Shows a captured screen: CR LF line ends as lines, control bytes as ^X.
show() {
  sed 's/\r$//' "$1" | cat -v
}

run() {
  local title=$1 dir=$2
  shift 2
  echo "=== $title"
  echo "    (in $(basename "$dir")) $*"
  echo
  local status=0
  (cd "$dir" && "$@" 2>"$scratch/screen.txt") || status=$?
  show "$scratch/screen.txt"
  echo "    [exit status $status]"
  echo
}

echo "Scratch copy of the sample: $scratch"
echo "Drive C: is $DOSDRIVE_C, drive D: is $DOSDRIVE_D"
echo

run "areajoin adds the sample AREAS.CD to the board" "$scratch/work" \
  "$build/areajoin/areajoin" 'C:\BBS\DFILES'
