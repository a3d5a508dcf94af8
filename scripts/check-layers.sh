#!/usr/bin/env bash
# The layers of the shared code, bottom first, as cmake/layers.cmake lists
# them (the host layer's rooms each a layer of its own, host/seam to host):
# each folder's files include only their own folder and the layers below
# it; a program's folder includes the layers and its own files, never
# another program's. Tests, fuzzers and the benchmark may include anything.
# Usage: check-layers.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 2
mapfile -t layers < <(cmake -DLIST_FILE=cmake/layers.cmake \
  -DLIST=DOSTOOLS_LAYERS -P cmake/print_list.cmake)
if ((${#layers[@]} == 0)); then
  echo "check-layers.sh: cmake/layers.cmake gives no layers" >&2
  exit 2
fi
programs=()
for dir in */; do
  dir=${dir%/}
  [[ -f $dir/CMakeLists.txt ]] || continue
  case " ${layers[*]} tests fuzz bench " in
    *" $dir "*) ;;
    *) programs+=("$dir") ;;
  esac
done

problems=0
# check FOLDER ALLOWED...: every quoted include of FOLDER's files names a
# file that is there, in one of the ALLOWED folders (its own, not a folder
# below it).
check() {
  local folder=$1
  shift
  local file line path included
  for file in "$folder"/*.cc "$folder"/*.h; do
    [[ -e $file ]] || continue
    while IFS= read -r line; do
      path=${line#*\"}
      path=${path%\"*}
      included=${path%/*}
      if [[ ! -f $path ]]; then
        echo "$file includes ${line#*#include }, which is not there"
        problems=$((problems + 1))
        continue
      fi
      case " $* " in
        *" $included "*) ;;
        *)
          echo "$file includes ${line#*#include } from a layer it may not"
          problems=$((problems + 1))
          ;;
      esac
    done < <(grep -E '^#include "' "$file")
  done
}

for ((i = 0; i < ${#layers[@]}; ++i)); do
  check "${layers[i]}" "${layers[@]:0:i+1}"
done
for program in "${programs[@]}"; do
  check "$program" "${layers[@]}" "$program"
done
if ((problems > 0)); then
  exit 1
fi
echo "layers: ${layers[*]}, then the programs ${programs[*]}: each includes only what lies below it"
