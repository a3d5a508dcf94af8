#!/usr/bin/env bash
# Makes sure the Debian packages that a make target needs are installed.
# As root it installs the missing ones with apt-get; otherwise it names them.
# Usage: ensure-packages.sh build|demo|test|bench|fuzz|deb
set -euo pipefail

# The tools read disc images themselves; xorriso makes them for the demo,
# the tests and the benchmark. The tests run dosbox, headless, to check the
# drives read from its configuration file against the drives it mounts.
# Every build links libarchive, which reads the descriptions inside archives;
# the tests make their archives with zip, 7z and arj.
packages=(cmake make g++ libarchive-dev)
case "${1:-build}" in
  build) ;;
  demo) packages+=(xorriso) ;;
  # chromium and node load boardview's web page in the browser test; dosbox
  # checks the reading of its configuration files.
  test) packages+=(googletest libgtest-dev clang-format-14 tmux man-db groff-base xorriso
                   chromium nodejs dosbox zip p7zip-full arj) ;;
  bench) packages+=(time xorriso) ;;
  # The fuzz build needs clang 15 or later for std::source_location.
  fuzz) packages+=(clang-16 libfuzzer-16-dev libclang-rt-16-dev) ;;
  # The binary package (make deb): CPack's DEB generator finds the programs
  # with file and their library dependencies with dpkg-shlibdeps (dpkg-dev,
  # which also gives the hardening flags); binutils strips them; lintian
  # checks the package.
  deb) packages+=(dpkg-dev file binutils lintian) ;;
  *) echo "ensure-packages.sh: unknown set '$1'" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  echo "Installing ${missing[*]} ..."
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Please install these Debian packages first (as root):" >&2
  echo "    apt-get install ${missing[*]}" >&2
  exit 1
fi
