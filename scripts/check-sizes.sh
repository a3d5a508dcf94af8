#!/usr/bin/env bash
# The sizes of the production code (every C++ source outside tests/, fuzz/
# and bench/) within their limits: no folder holds more than 24 source
# files, no source file more than 600 lines, no function more than 60
# lines (from the first line of its declaration to its closing brace). The
# functions are found in the sources as the formatter lays them out: a
# brace that follows a parameter list, outside any other function's body.
# Usage: check-sizes.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 2
readonly kFilesPerFolder=24 kLinesPerFile=600 kLinesPerFunction=60

mapfile -t sources < <(
  { git ls-files '*.cc' '*.h' 2>/dev/null ||
    find . -path ./build -prune -o \( -name '*.cc' -o -name '*.h' \) -print |
    sed 's|^\./||'; } | grep -vE '^(tests|fuzz|bench|build)/' | sort)
if ((${#sources[@]} == 0)); then
  echo "check-sizes.sh: no sources found" >&2
  exit 2
fi

problems=0
# Folders.
fullest_folder="" fullest_count=0
while read -r count folder; do
  if ((count > kFilesPerFolder)); then
    echo "$folder/ holds $count source files (at most $kFilesPerFolder)"
    problems=$((problems + 1))
  fi
  if ((count > fullest_count)); then
    fullest_folder=$folder fullest_count=$count
  fi
done < <(printf '%s\n' "${sources[@]}" | sed -E 's|/[^/]*$||; t; s|.*|.|' |
  sort | uniq -c)

# Files and functions: one line for each that is too long, then the
# largest of each as "largest FILE LINES FUNCTION-FILE FUNCTION LINES".
report=$(awk -v file_limit="$kLinesPerFile" \
  -v function_limit="$kLinesPerFunction" '
  FNR == 1 {
    if (NR > 1) end_file()
    depth = 0; in_function = 0; statement = ""; raw_end = ""; parens = 0
  }
  function end_file() {
    if (lines > file_limit) {
      printf "%s has %d lines (at most %d)\n", name, lines, file_limit
    }
    if (lines > most_lines) { most_lines = lines; most_lines_file = name }
  }
  # True when the text before an opening brace ends a function head: a
  # parameter list, perhaps with qualifiers, a trailing return type or a
  # constructor initializer list after it.
  function is_function_head(text) {
    sub(/[ \t]+$/, "", text)
    if (text ~ /^[ \t]*(namespace|class|struct|union|enum|extern)[ \t{]/) {
      return 0
    }
    if (text ~ /=[ \t]*$/ || text !~ /\)/) return 0
    if (text ~ /\)[ \t]*(const|override|final|noexcept|mutable|&|&&|[ \t])*$/) {
      return 1
    }
    if (text ~ /\)[ \t]*(const[ \t]*)?->[^;]*$/) return 1
    if (text ~ /\)[ \t]*:[^;]*\)$/) return 1  # an initializer list
    return 0
  }
  {
    name = FILENAME
    lines = FNR
    line = $0
    if (raw_end != "") {
      at = index(line, raw_end)
      if (at == 0) next
      line = substr(line, at + length(raw_end))
      raw_end = ""
    }
    if (line ~ /^[ \t]*#/) next
    # A raw string literal that runs on past this line.
    if (match(line, /R"[^(]*\(/)) {
      delimiter = substr(line, RSTART + 2, RLENGTH - 3)
      rest = substr(line, RSTART + RLENGTH)
      closing = ")" delimiter "\""
      if (index(rest, closing) == 0) {
        raw_end = closing
        line = substr(line, 1, RSTART - 1) "\"\""
      }
    }
    gsub(/\\\\/, "", line)
    gsub(/\\"/, "", line)
    gsub(/\\'\''/, "", line)
    gsub(/"[^"]*"/, "\"\"", line)
    gsub(/'\''[^'\'']*'\''/, "0", line)
    sub(/\/\/.*/, "", line)
    gsub(/\/\*([^*]|\*+[^*\/])*\*+\//, " ", line)
    n = length(line)
    for (i = 1; i <= n; ++i) {
      c = substr(line, i, 1)
      if (!in_function && parens > 0 && c != "(" && c != ")") {
        statement = statement c  # braces of a default argument
      } else if (c == "{") {
        if (!in_function && is_function_head(statement)) {
          in_function = 1
          function_depth = depth
          function_start = statement_line
          function_name = statement
          sub(/\(.*/, "", function_name)
          sub(/.*[ \t*&]/, "", function_name)
        }
        ++depth
        statement = ""
      } else if (c == "}") {
        --depth
        statement = ""
        if (in_function && depth == function_depth) {
          in_function = 0
          length_now = FNR - function_start + 1
          if (length_now > function_limit) {
            printf "%s:%d: %s is %d lines long (at most %d)\n", FILENAME,
                   function_start, function_name, length_now, function_limit
          }
          if (length_now > most_function) {
            most_function = length_now
            most_function_at = FILENAME ":" function_start " " function_name
          }
        }
      } else if (c == ";") {
        statement = ""
        parens = 0
      } else if (!in_function) {
        if (c == "(") ++parens
        if (c == ")") --parens
        if (statement ~ /^[ \t]*$/ && c !~ /[ \t]/) statement_line = FNR
        statement = statement c
      }
    }
    if (!in_function) statement = statement " "
  }
  END {
    end_file()
    printf "largest %s %d %s %d\n", most_lines_file, most_lines,
           most_function_at, most_function
  }' "${sources[@]}")
while IFS= read -r line; do
  case $line in
    largest\ *) read -r _ biggest_file biggest_lines longest_at longest_name \
                  longest_lines <<<"$line" ;;
    *)
      echo "$line"
      problems=$((problems + 1))
      ;;
  esac
done <<<"$report"

if ((problems > 0)); then
  exit 1
fi
echo "sizes: ${#sources[@]} sources; the fullest folder $fullest_folder/" \
  "($fullest_count source files, at most $kFilesPerFolder); the longest file $biggest_file ($biggest_lines lines, at most" \
  "$kLinesPerFile); the longest function $longest_name at $longest_at" \
  "($longest_lines lines, at most $kLinesPerFunction)"
