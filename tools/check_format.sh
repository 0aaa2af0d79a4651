#!/usr/bin/env bash
# Every C++ source and header the repository tracks as .clang-format lays it
# out: clang-format --dry-run --Werror names each line it would change and
# fails. Outside a git checkout, the files of src, tests and tools.
#
#   check_format.sh SOURCE_DIR [CLANG_FORMAT]
set -euo pipefail
root=$1
format=${2:-clang-format}
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests tools -path '*/node_modules' -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
"$format" --dry-run --Werror "${files[@]}"
