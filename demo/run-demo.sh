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

# Shows a board or listing file as boardview's table: $1 is a DOS name on
# the mapped drives or a host path, $2 the directory to run it in (the
# scratch directory when not given); further arguments are options.
view() {
  local name=$1 dir=${2:-$scratch}
  shift $(($# < 2 ? $# : 2))
  echo "=== boardview ${*:+$* }${name#"$scratch"/}"
  echo
  (cd "$dir" && "$build/boardview/boardview" "$@" "$name") || true
  echo
}
# A listing file, named by its host path.
dump_listing() {
  view "$1"
}

echo "Scratch copy of the sample: $scratch"
echo "Drive C: is $DOSDRIVE_C, drive D: is $DOSDRIVE_D"
echo

# discareas writes the AREAS.CD of the disc: one line per directory that
# holds its list; the directory too deep for an area's path is left out.
areas() {
  local dir=$1
  echo "=== discareas writes AREAS.CD from the directories that hold SFFILES.BBS"
  echo "    (in $(basename "$dir")) discareas -o AREAS.CD D SFFILES.BBS 'C:\BBS\DFILES'"
  echo
  local status=0
  (cd "$dir" && "$build/discareas/discareas" -o AREAS.CD D SFFILES.BBS \
    'C:\BBS\DFILES' 2>"$scratch/screen.txt") || status=$?
  show "$scratch/screen.txt"
  echo "    [exit status $status]; AREAS.CD holds:"
  sed 's/\r$//; s/^/        /' "$dir/AREAS.CD"
  echo
}
areas "$scratch/work"

run "areajoin adds the disc's areas to the board" "$scratch/work" \
  "$build/areajoin/areajoin" 'C:\BBS\DFILES'
view 'C:\BBS\DFILES\FBOARDS.DAT'

# The files the sample disc's lists name, made here at their sizes in bytes
# (some of them the edges of the 128-byte blocks); BREAKOUT.ZIP and
# GONE.TXT are listed but not made.
make_files() {
  local dir=$1
  shift
  while (($#)); do
    truncate -s "$2" "$DOSDRIVE_D/$dir/$1"
    shift 2
  done
}
make_files GAMES/ARCADE PACMAN.ZIP 200 INVADERS.ZIP 128 ASTEROID.ZIP 127 \
  TETRIS.ZIP 1 README 0 TABBED.ZIP 64
make_files UTIL/ARCHIVE ZIPPER20.EXE 24000 SQUASH.COM 256 UNPACK12.EXE 4000 \
  UNPACK13.EXE 4100 TOOLS.ZIP 70000 EMPTY.DAT 0 KERMIT-1.LBR 9000
make_files TEXT HISTORY.TXT 1000 FAQ 300 MANUAL.DOC 12345 NOTES 129

echo "=== The disc's list in D:\\GAMES\\ARCADE (a tab shows as ^I)"
echo
sed 's/\r$//' "$DOSDRIVE_D/GAMES/ARCADE/SFFILES.BBS" | cat -vT
echo

run "discfeed fills the listings from the disc's lists" "$scratch/work" \
  "$build/discfeed/discfeed" SFFILES.BBS Sam Sysop D 'C:\BBS\DFILES' 0

# Every listing the run made or kept, the hard-disk areas' ones too, and one
# of them in the JSON form that scripts read.
for listing in 'C:\BBS\DFILES\FILES1.DIR' 'C:\BBS\DFILES\FILES2.DIR' \
  'C:\BBS\DFILES\FILES3.DIR' 'C:\BBS\UP\UPLOADS.DIR'; do
  view "$listing"
done
view 'C:\BBS\DFILES\FILES3.DIR' "$scratch" --json

# The list of all files of the board: shown here as UTF-8 text, and written
# as a DOS text file (code page 437, CR LF) to post on the board and as one
# web page.
echo "=== boardview --all C:\\BBS\\DFILES (the list of all files)"
echo
"$build/boardview/boardview" --all 'C:\BBS\DFILES' || true
echo
"$build/boardview/boardview" --all --cp437 'C:\BBS\DFILES' \
  >"$scratch/ALLFILES.TXT" || true
"$build/boardview/boardview" --all --html 'C:\BBS\DFILES' \
  >"$scratch/allfiles.html" || true
echo "The same list to post on the board: $scratch/ALLFILES.TXT"
echo "    ($(stat -c %s "$scratch/ALLFILES.TXT") bytes, code page 437, CR LF)"
echo "As one web page: $scratch/allfiles.html"
echo "    ($(stat -c %s "$scratch/allfiles.html") bytes)"
echo

# areadrop writes its new board file into the directory it runs in, never
# over the one it reads; the sysop copies it back by hand.
mkdir -p "$scratch/drop"
run "areadrop writes a board file without the drive D: areas" \
  "$scratch/drop" "$build/areadrop/areadrop" 'C:\BBS\DFILES' D
view FBOARDS.DAT "$scratch/drop"

# The whole cycle once more on an image of the sample disc, as a sysop keeps
# a disc today: an ISO 9660 image file, made here with xorriso from the
# sample disc with the level-1 names (8.3, upper case) of a disc of the time;
# -relaxed-filenames keeps names such as KERMIT-1.LBR (without it, '-' would
# become '_' and the list's line would find no file). The drives come from
# a DOSBox configuration file this time, as for a board that runs in DOSBox;
# nothing is mounted.
if ! command -v xorriso >/dev/null; then
  echo "(xorriso is not installed: no run on a disc image)"
  exit 0
fi
image="$scratch/disc.iso"
if ! xorriso -as mkisofs -relaxed-filenames -V SAMPLE_DISC -o "$image" \
  "$DOSDRIVE_D" 2>"$scratch/xorriso.txt"; then
  cat "$scratch/xorriso.txt" >&2
  exit 1
fi
first_dfiles="$DOSDRIVE_C/BBS/DFILES"
second="$scratch/on-image"
mkdir -p "$second"
cp -r "$here/sample/c" "$here/sample/work" "$second/"
printf '[autoexec]\r\nmount c c\r\nimgmount d ../disc.iso -t iso\r\n' \
  >"$second/dosbox.conf"
unset DOSDRIVE_C DOSDRIVE_D
export DOSDRIVE_CONF="$second/dosbox.conf"
echo "=== The same cycle on a disc image, the drives from DOSBox's configuration"
echo
echo "DOSDRIVE_CONF is $DOSDRIVE_CONF:"
sed 's/\r$//; s/^/    /' "$DOSDRIVE_CONF"
echo "Drive C: is a fresh copy of the sample at $second/c"
echo "Drive D: is the image $image ($(stat -c %s "$image") bytes)"
echo

areas "$second/work"
run "areajoin on the fresh board" "$second/work" \
  "$build/areajoin/areajoin" 'C:\BBS\DFILES'
run "discfeed reads the lists and sizes from the image" "$second/work" \
  "$build/discfeed/discfeed" SFFILES.BBS Sam Sysop D 'C:\BBS\DFILES' 0
dump_listing "$second/c/BBS/DFILES/FILES1.DIR"
echo "=== Each listing against the one made from the disc's directory"
echo
for listing in "$second"/c/BBS/DFILES/*.DIR; do
  name=$(basename "$listing")
  if cmp -s "$listing" "$first_dfiles/$name"; then
    echo "    $name: the same $(stat -c %s "$listing") bytes"
  else
    echo "    $name: differs"
  fi
done
echo

mkdir -p "$second/drop"
run "areadrop on the fresh board" "$second/drop" \
  "$build/areadrop/areadrop" 'C:\BBS\DFILES' D
