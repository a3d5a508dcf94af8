#!/usr/bin/env bash
# The benchmark: each tool on a CD-ROM collection's size, timed side by side
# with the least work the machine can do for the same job (the floor), in
# the same run: tool and floor in turns, BENCH_RUNS pairs (5 by default),
# the medians kept; the cases of a million (areas or files) run
# BENCH_BIG_RUNS times (1 by default), timed by GNU time. Peak memory is the maximum
# resident size that GNU time reports. Console output goes to files.
# Usage: run-bench.sh BUILD_DIR DATA_DIR
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
mkdir -p "${2:?data directory}"
data=$(cd "$2" && pwd)
runs=${BENCH_RUNS:-5}
big_runs=${BENCH_BIG_RUNS:-1}

gen=$build/bench/bench_gen
disc_floor=$build/bench/disc_floor
listings_floor=$build/bench/listings_floor
areajoin=$build/areajoin/areajoin
discfeed=$build/discfeed/discfeed
areadrop=$build/areadrop/areadrop
discareas=$build/discareas/discareas
boardview=$build/boardview/boardview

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
# The big disc again, a tenth of its listed files ZIPs with a FILE_ID.DIZ
# and no description in the list, for discfeed --diz.
data_set bigdiz --dirs 600 --files 100000 --hd 2000 --diz-archives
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
# The cost of an entry: 10,000 and 1,000,000 listed files, 1,000 a
# directory.
data_set entries10k --dirs 10 --files 10000 --hd 0
data_set entries1m --dirs 1000 --files 1000000 --hd 0
# A board of a million disc areas (one disc directory with its list, the
# others not on the disc), none of their listings made yet.
data_set areas1m --dirs 1 --files 10 --hd 0 --board-areas 999999
if [[ ! -f "$data/small/disc.iso" ]]; then
  echo "Making the image of the data set 'small' ..."
  xorriso -as mkisofs -V BENCH -o "$data/small/disc.iso.part" \
    "$data/small/disc" 2>"$data/small/xorriso.txt"
  mv "$data/small/disc.iso.part" "$data/small/disc.iso"
fi
# One directory of 32,000 subdirectories, as a tree and as its image.
if [[ ! -f "$data/subdirs32k/.made" ]]; then
  echo "Making the data set 'subdirs32k' (32,000 subdirectories of one directory) ..."
  rm -rf "$data/subdirs32k"
  mkdir -p "$data/subdirs32k/disc/TOP" "$data/subdirs32k/work"
  (cd "$data/subdirs32k/disc/TOP" && seq -f 'D%05g' 1 32000 | xargs mkdir)
  printf 'README       Read me\r\n' >"$data/subdirs32k/disc/TOP/D16000/SFFILES.BBS"
  : >"$data/subdirs32k/disc/TOP/D16000/README"
  xorriso -as mkisofs -V BENCH -o "$data/subdirs32k/disc.iso" \
    "$data/subdirs32k/disc" 2>"$data/subdirs32k/xorriso.txt"
  touch "$data/subdirs32k/.made"
fi
# An image of one directory of 1,300,000 files, about 60 MB of records.
data_set imagedir --dirs 0 --files 0 --hd 0 --image-files 1300000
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

# The seconds one run of a shell command takes, after the shell command
# $1 has prepared it (not timed).
timed() {
  eval "$1" >/dev/null 2>&1 || true
  local start end
  start=$(date +%s%N)
  bash -c "$2" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", (e - s) / 1e9 }'
}
# The median of the numbers given.
med() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# paired PREPARE A B: runs A and B in turns, `runs` pairs after a warm-up
# pair, the one that goes first changing from pair to pair, PREPARE before
# every run; prints the median seconds of A, of B, and the median of the
# pairs' A/B.
paired() {
  local prepare=$1 a=$2 b=$3 i ta tb
  local -a as=() bs=() rs=()
  for ((i = 0; i <= runs; i++)); do
    if ((i % 2 == 0)); then
      ta=$(timed "$prepare" "$a")
      tb=$(timed "$prepare" "$b")
    else
      tb=$(timed "$prepare" "$b")
      ta=$(timed "$prepare" "$a")
    fi
    ((i == 0)) && continue
    as+=("$ta")
    bs+=("$tb")
    rs+=("$(awk -v x="$ta" -v y="$tb" 'BEGIN { print x / y }')")
  done
  echo "$(med "${as[@]}") $(med "${bs[@]}") $(med "${rs[@]}")"
}
# Peak resident memory in MiB of one run of a shell command.
peak() {
  bash -c "$1" >/dev/null 2>&1 || true
  /usr/bin/time -o "$data/time.txt" -f %M bash -c "$2" >/dev/null 2>&1 || true
  awk '{ printf "%.1f", $1 / 1024 }' "$data/time.txt"
}
# row NAME TARGET TOOL_SECONDS FLOOR_SECONDS RATIO TOOL_MIB FLOOR_MIB
row() {
  awk -v n="$1" -v target="$2" -v t="$3" -v f="$4" -v r="$5" -v tm="$6" -v fm="$7" \
    'BEGIN { if (f > 0) printf "%-30s %9.4f %9.4f %7.2f   <= %-6s %8s %8s\n", n, t, f, r, target, tm, fm;
             else printf "%-30s %9.4f %9s %7s   <= %-6s %8s %8s\n", n, t, "-", "-", target, tm, fm }' \
    >>"$results"
}

# measure NAME TARGET PREPARE TOOL FLOOR: times TOOL and FLOOR in turns with
# PREPARE before every run, and appends a row to the results: the ratio is
# the median of the pairs'.
measure() {
  local name=$1 target=$2 prepare=$3 tool=$4 floor=$5 t f r
  echo "=== $name"
  read -r t f r < <(paired "$prepare" "$tool" "$floor")
  echo "    tool $t s, floor $f s, tool/floor $r"
  row "$name" "$target" "$t" "$f" "$r" "$(peak "$prepare" "$tool")" \
    "$(peak "$prepare" "$floor")"
}

# The run of discfeed on data set $1, with drive D on its disc's directory
# or on the file $2.
feed() {
  local d=$data/$1
  echo "cd '$d/work' && DOSDRIVE_C='$d/c' DOSDRIVE_D='${2:-$d/disc}' '$discfeed' SFFILES.BBS Bench Sysop D 'C:\\BBS\\DFILES' 0 2>'$d/console.txt'"
}
# The same with the options $2 ("--diz") before the arguments.
feed_with() {
  local d=$data/$1
  echo "cd '$d/work' && DOSDRIVE_C='$d/c' DOSDRIVE_D='$d/disc' '$discfeed' $2 SFFILES.BBS Bench Sysop D 'C:\\BBS\\DFILES' 0 2>'$d/console.txt'"
}
# The listings discfeed makes, in any case, removed before each run.
feed_reset() {
  local d=$data/$1
  echo "find '$d/c' -iname '*.dir' -delete"
}
# The floor of a disc import on data set $1: each directory read once, each
# listed file's size asked through its directory, every list read once and
# the listing bytes written to one file.
floor() {
  local d=$data/$1
  echo "rm -f '$d/floor.out'; '$disc_floor' '$d/disc' SFFILES.BBS '$d/floor.out'"
}

measure discfeed-600x100000 1.25 "$(feed_reset big)" "$(feed big)" "$(floor big)"
# The same against the floor of earlier figures (each listed file asked by
# its whole path), and against the floor that also makes the run's 2,600
# listing files, which the one-file floor leaves out.
measure discfeed-600x100000-path - "$(feed_reset big)" "$(feed big)" \
  "'$disc_floor' --whole-path '$data/big/disc' SFFILES.BBS"
(eval "$(feed_reset big)" && eval "$(feed big)") || true
find "$data/big/c" -iname '*.dir' | sort >"$data/big/listings.txt"
measure discfeed-600x100000-made 1.25 "$(feed_reset big)" "$(feed big)" \
  "$(floor big) && '$listings_floor' --paths '$data/big/listings.txt'"

# The descriptions from archives: discfeed --diz on the disc whose tenth of
# files are ZIPs with a FILE_ID.DIZ, against the same run without it.
echo "=== discfeed-diz-600x100000"
read -r t f r < <(paired "$(feed_reset bigdiz)" "$(feed_with bigdiz --diz)" \
  "$(feed bigdiz)")
row discfeed-diz-600x100000 1.5 "$t" "$f" "$r" - -

# Growth: the same 20,000 files in one directory and in 100 directories; the
# floor of this pair is the spread run.
echo "=== discfeed-1x20000/100x200"
read -r t f r < <(paired "$(feed_reset spread); $(feed_reset flat)" \
  "$(feed flat)" "$(feed spread)")
row discfeed-1x20000/100x200 1.5 "$t" "$f" "$r" - -

# The same disc as an image file against the floor of its directory tree.
measure discfeed-image-100x10000 1.25 "$(feed_reset small)" \
  "$(feed small "$data/small/disc.iso")" "$(floor small)"

# A walk of the image of one directory of 32,000 subdirectories against the
# same walk of the tree: the directory's records are read once, not once
# for each of its children.
walk() {
  echo "cd '$data/subdirs32k/work' && DOSDRIVE_D='$1' '$discareas' D SFFILES.BBS 2>'$data/subdirs32k/console.txt'"
}
measure discareas-image-32000-subdirs 2 true \
  "$(walk "$data/subdirs32k/disc.iso")" "$(walk "$data/subdirs32k/disc")"

# scale NAME SMALL LARGE: the per-unit cost of discfeed on the large data
# set against the small one (ten times smaller): 1 is linear.
scale() {
  local name=$1 small=$2 large=$3 t f r
  echo "=== $name"
  read -r t f r < <(paired "$(feed_reset "$small"); $(feed_reset "$large")" \
    "$(feed "$large")" "$(feed "$small")")
  row "$name" 1.5 "$t" "$(awk -v f="$f" 'BEGIN { print f * 10 }')" \
    "$(awk -v r="$r" 'BEGIN { print r / 10 }')" - -
}

scale discfeed-new-areas-40000 areas4k areas40k
scale discfeed-case-names-40000 case4k case40k

# once NAME COMMAND: the median time in seconds and the largest peak
# resident memory in MiB of big_runs runs of COMMAND, as "seconds MiB".
once() {
  local i times=() mib=0
  for ((i = 0; i < big_runs; i++)); do
    eval "${PREPARE:-true}"
    /usr/bin/time -o "$data/time.txt" -f '%e %M' bash -c "$2" >/dev/null 2>&1 || true
    read -r t m <"$data/time.txt"
    times+=("$t")
    ((m > mib)) && mib=$m
  done
  printf '%s %s\n' "$(med "${times[@]}")" \
    "$(awk -v k="$mib" 'BEGIN { printf "%.1f", k / 1024 }')"
}

# The cost of an entry, from 10,000 to 1,000,000: the large run against a
# hundred times the small one.
echo
echo "=== discfeed-entries-1000000"
read -r small_t _ < <(PREPARE="$(feed_reset entries10k)" once small "$(feed entries10k)")
read -r large_t large_m < <(PREPARE="$(feed_reset entries1m)" once large "$(feed entries1m)")
small_100=$(awk -v s="$small_t" 'BEGIN { print s * 100 }')
row discfeed-entries-1000000 1.5 "$large_t" "$small_100" \
  "$(awk -v t="$large_t" -v f="$small_100" 'BEGIN { print t / f }')" "$large_m" -

# A board of a million areas: discfeed's first run, which makes every
# listing, against making the same million empty listings; and every tool's
# peak memory on that board.
a=$data/areas1m
mkdir -p "$a/floor-listings" "$a/out"
[[ -f $a/board.orig ]] || cp "$a/c/BBS/DFILES/fboards.dat" "$a/board.orig"
echo
echo "=== a board of 1,000,000 areas"
read -r feed_t feed_m < <(PREPARE="$(feed_reset areas1m)" once discfeed "$(feed areas1m)")
read -r made_t made_m < <(PREPARE="find '$a/floor-listings' -type f -delete" once floor \
  "'$listings_floor' '$a/floor-listings' 1000000")
row discfeed-1000000-areas 1.5 "$feed_t" "$made_t" \
  "$(awk -v t="$feed_t" -v f="$made_t" 'BEGIN { print t / f }')" "$feed_m" "$made_m"
memory() {
  local name=$1
  shift
  read -r t m < <(PREPARE="cp '$a/board.orig' '$a/c/BBS/DFILES/fboards.dat'" once "$name" "$*")
  row "$name" 64MiB "$t" 0 0 "$m" -
}
on_board="export DOSDRIVE_C='$a/c' DOSDRIVE_D='$a/disc' && cd '$a/work' &&"
memory areajoin-1000000-areas "$on_board '$areajoin' 'C:\\BBS\\DFILES' 2>/dev/null"
memory discareas-1000000-areas "$on_board '$discareas' D SFFILES.BBS 'C:\\BBS\\DFILES' 2>/dev/null"
memory areadrop-1000000-areas "$on_board cd '$a/out' && '$areadrop' 'C:\\BBS\\DFILES' E 2>/dev/null"
memory boardview-1000000-areas "$on_board '$boardview' '$a/c/BBS/DFILES/fboards.dat'"
memory boardview-all-1000000 "$on_board '$boardview' --all 'C:\\BBS\\DFILES'"
memory boardview-orphans-1000000 "$on_board '$boardview' --orphans 'C:\\BBS\\DFILES'"

# One image directory of 1,300,000 files: each tool's peak memory against
# the bytes its records take on the disc (the "floor MiB" column), the
# ratio of the two against 2.
i=$data/imagedir
dir_mib=$(awk '{ printf "%.1f", $1 / 1048576 }' "$i/image-directory-bytes")
on_image="export DOSDRIVE_C='$i/c' DOSDRIVE_D='$i/disc.iso' && cd '$i/work' &&"
image_memory() {
  local name=$1 t m
  shift
  echo "=== $name"
  read -r t m < <(PREPARE="$(feed_reset imagedir)" once "$name" "$*")
  awk -v n="$name" -v t="$t" -v m="$m" -v d="$dir_mib" \
    'BEGIN { printf "%-30s %9.4f %9s %7.2f   <= %-6s %8s %8s\n", n, t, "-", m / d, 2, m, d }' \
    >>"$results"
}
image_memory discfeed-image-directory "$on_image '$discfeed' SFFILES.BBS Bench Sysop D 'C:\\BBS\\DFILES' 0 2>/dev/null"
image_memory discareas-image-directory "$on_image '$discareas' D SFFILES.BBS 2>/dev/null"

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
echo "Machine: $(nproc) cores; pairs per case: $runs, runs of a million: $big_runs (medians)"
printf '%-30s %9s %9s %7s   %-9s %8s %8s\n' case "tool s" "floor s" ratio target "tool MiB" "floor MiB"
cat "$results"
