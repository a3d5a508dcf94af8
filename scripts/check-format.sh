#!/usr/bin/env bash
# Every C++ source of the project as the formatter lays it out
# (.clang-format): the formatter of the Debian package clang-format-14,
# which the make targets install.
# Usage: check-format.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 2
formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
  echo "skipped: $formatter is not installed (make test installs it)"
  exit 77
fi
mapfile -t sources < <(git ls-files '*.cc' '*.h' 2>/dev/null ||
  find . -path ./build -prune -o \( -name '*.cc' -o -name '*.h' \) -print)
"$formatter" --dry-run -Werror "${sources[@]}" || exit 1
echo "format: ${#sources[@]} sources as $formatter lays them out"
