#!/usr/bin/env bash
# The benchmark: each tool on a CD-ROM collection's size, timed side by side
# with the least work the machine can do for the same job (the floor), in
# the same run. Times are medians of hyperfine's runs; peak memory is the
# maximum resident size that GNU time reports. Console output goes to files.
# Usage: run-bench.sh BUILD_DIR DATA_DIR
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
mkdir -p "${2:?data directory}"
data=$(cd "$2" && pwd)
runs=${BENCH_RUNS:-5}

gen=$build/bench/bench_gen
disc_floor=$build/bench/disc_floor
areajoin=$build/areajoin/areajoin
discfeed=$build/discfeed/discfeed
areadrop=$build/areadrop/areadrop

# Makes a data set once; later runs reuse it.
data_set() {
  local name=$1
  shift
  if [[ ! -f "$data/$name/.made" ]]; then
    echo "Making the data set '$name' ($*) ..."
    "$gen" "$data/$name" "$@"
    touch "$data/$name/.made"
  fi
}

data_set big --dirs 600 --files 100000 --hd 2000 --drop-records 50000
data_set flat --dirs 1 --files 20000 --hd 0
data_set spread --dirs 100 --files 20000 --hd 0
# A disc of small files with their bytes written, and its ISO 9660 image.
data_set small --dirs 100 --files 10000 --hd 0 --max-size 65536 --real-data
# Scale: a first run over many new disc areas (each one's listing created
# in the one data directory), and one directory of names that differ only
# in case; each at a tenth of the size too.
data_set areas4k --dirs 4000 --files 4000 --hd 0
data_set areas40k --dirs 40000 --files 40000 --hd 0
data_set case4k --dirs 1 --files 100 --hd 0 --case-variants 4000
data_set case40k --dirs 1 --files 100 --hd 0 --case-variants 40000
if [[ ! -f "$data/small/disc.iso" ]]; then
  echo "Making the image of the data set 'small' ..."
  xorriso -as mkisofs -V BENCH -o "$data/small/disc.iso.part" \
    "$data/small/disc" 2>"$data/small/xorriso.txt"
  mv "$data/small/disc.iso.part" "$data/small/disc.iso"
fi
if [[ ! -f "$data/join/.made" ]]; then
  echo "Making the data set 'join' (10000 lines of AREAS.CD) ..."
  rm -rf "$data/join"
  mkdir -p "$data/join/c/BBS" "$data/join/work"
  head -c $((2000 * 132)) "$data/big/c/BBS/DFILES/fboards.dat" >"$data/join/board.orig"
  for ((i = 1; i <= 10000; i++)); do printf 'D:\\CD%05d\\DIR\r\n' "$i"; done \
    >"$data/join/work/AREAS.CD"
  touch "$data/join/.made"
fi
mkdir -p "$data/big/drop/out"

results=$data/results.txt
: >"$results"

# The median time of the command that hyperfine ran as the n-th, in seconds.
median() { awk -F, -v n="$2" 'NR == n + 1 { print $4 }' "$1"; }
# Peak resident memory in MiB of one run of a shell command.
peak() {
  bash -c "$1" >/dev/null 2>&1 || true
  /usr/bin/time -o "$data/time.txt" -f %M bash -c "$2" >/dev/null 2>&1 || true
  awk '{ printf "%.1f", $1 / 1024 }' "$data/time.txt"
}

# measure NAME TARGET PREPARE TOOL FLOOR: times TOOL and FLOOR with PREPARE
# before every run, and appends a row to the results.
measure() {
  local name=$1 target=$2 prepare=$3 tool=$4 floor=$5
  echo
  echo "=== $name"
  hyperfine --style basic --runs "$runs" --warmup 1 --prepare "$prepare" \
    --export-csv "$data/$name.csv" --command-name tool "$tool" \
    --command-name floor "$floor"
  local t f
  t=$(median "$data/$name.csv" 1)
  f=$(median "$data/$name.csv" 2)
  local tm fm
  tm=$(peak "$prepare" "$tool")
  fm=$(peak "$prepare" "$floor")
  awk -v n="$name" -v t="$t" -v f="$f" -v target="$target" -v tm="$tm" -v fm="$fm" \
    'BEGIN { printf "%-26s %9.4f %9.4f %7.2f   <= %-5s %8s %8s\n", n, t, f, t / f, target, tm, fm }' \
    >>"$results"
}

# The run of discfeed on data set $1, with drive D on its disc's directory
# or on the file $2.
feed() {
  local d=$data/$1
  echo "cd '$d/work' && DOSDRIVE_C='$d/c' DOSDRIVE_D='${2:-$d/disc}' '$discfeed' SFFILES.BBS Bench Sysop D 'C:\\BBS\\DFILES' 0 2>'$d/console.txt'"
}
feed_reset() {
  local d=$data/$1
  echo "find '$d/c' -name '*.dir' -delete"
}

measure discfeed-600x100000 2 "$(feed_reset big)" "$(feed big)" \
  "'$disc_floor' '$data/big/disc' SFFILES.BBS"

# Growth: the same 20,000 files in one directory and in 100 directories; the
# floor of this pair is the spread run.
hyperfine --style basic --runs "$runs" --warmup 1 \
  --prepare "$(feed_reset spread); $(feed_reset flat)" \
  --export-csv "$data/growth.csv" --command-name flat "$(feed flat)" \
  --command-name spread "$(feed spread)"
awk -v t="$(median "$data/growth.csv" 1)" -v f="$(median "$data/growth.csv" 2)" \
  'BEGIN { printf "%-26s %9.4f %9.4f %7.2f   <= %-5s %8s %8s\n", "discfeed-1x20000/100x200", t, f, t / f, "1.5", "-", "-" }' \
  >>"$results"

# The same disc as an image file against its directory tree.
measure discfeed-image-100x10000 2 "$(feed_reset small)" \
  "$(feed small "$data/small/disc.iso")" "$(feed small)"

# scale NAME SMALL LARGE: the per-unit cost of discfeed on the large data
# set against the small one (ten times smaller): 1 is linear.
scale() {
  local name=$1 small=$2 large=$3
  echo
  echo "=== $name"
  hyperfine --style basic --runs "$runs" --warmup 1 \
    --prepare "$(feed_reset "$small"); $(feed_reset "$large")" \
    --export-csv "$data/$name.csv" --command-name small "$(feed "$small")" \
    --command-name large "$(feed "$large")"
  local t f
  t=$(median "$data/$name.csv" 2)
  f=$(median "$data/$name.csv" 1)
  awk -v n="$name" -v t="$t" -v f="$f" \
    'BEGIN { printf "%-26s %9.4f %9.4f %7.2f   <= %-5s %8s %8s\n", n, t, f * 10, t / (f * 10), "1.5", "-", "-" }' \
    >>"$results"
}

scale discfeed-new-areas-40000 areas4k areas40k
scale discfeed-case-names-40000 case4k case40k

j=$data/join
(cp "$j/board.orig" "$j/c/BBS/fboards.dat" &&
  cd "$j/work" && DOSDRIVE_C="$j/c" "$areajoin" 'C:\BBS' 2>"$j/console.txt")
join_bytes=$(stat -c %s "$j/console.txt")
added_bytes=$(($(stat -c %s "$j/c/BBS/fboards.dat") - $(stat -c %s "$j/board.orig")))
measure areajoin-10000 3 "cp '$j/board.orig' '$j/c/BBS/fboards.dat'" \
  "cd '$j/work' && DOSDRIVE_C='$j/c' '$areajoin' 'C:\\BBS' 2>'$j/console.txt'" \
  "{ cat '$j/board.orig'; head -c $added_bytes /dev/zero; } >'$j/floor.dat' && sync '$j/floor.dat' && head -c $join_bytes /dev/zero >'$j/floor-console.txt'"

d=$data/big/drop
(cd "$d/out" && "$areadrop" "$d" D 2>"$d/console.txt")
drop_bytes=$(stat -c %s "$d/console.txt")
measure areadrop-50000 3 "rm -f '$d/out/fboards.dat' '$d/out/FBOARDS.DAT'" \
  "cd '$d/out' && '$areadrop' '$d' D 2>'$d/console.txt'" \
  "cp '$d/fboards.dat' '$d/out/floor.dat' && head -c $drop_bytes /dev/zero >'$d/out/floor-console.txt'"

echo
echo "Machine: $(nproc) cores; runs per command: $runs (median)"
printf '%-26s %9s %9s %7s   %-8s %8s %8s\n' case "tool s" "floor s" ratio target "tool MiB" "floor MiB"
cat "$results"
