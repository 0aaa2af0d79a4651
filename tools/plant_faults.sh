#!/usr/bin/env bash
# Plants each fault of tools/planted_faults.txt, one at a time, in a copy of
# the tree, builds it and runs the tests its row names; the fault must make
# at least one of them fail. Not part of the test command: run on demand.
#   tools/plant_faults.sh [ROW-REGEX]   only the rows whose text matches
# Prints one line per row, "caught" or "MISSED", and exits 1 when a fault
# was missed or could not be planted. BAUDLIFT_PLANT_DIR keeps the copy's
# build between runs (default: a fresh temporary folder).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
table="$root/tools/planted_faults.txt"
only=${1:-}
work=${BAUDLIFT_PLANT_DIR:-$(mktemp -d)}
copy="$work/tree"
build="$work/build"
jobs=${BAUDLIFT_PLANT_JOBS:-4}

# One fault: 0 caught, 1 missed or not planted.
plant() {
  local file=$1 change=$2 tests=$3 row=$4 before
  before=$(sha256sum <"$copy/$file")
  sed -i -e "$change" "$copy/$file"
  if [ "$before" = "$(sha256sum <"$copy/$file")" ]; then
    echo "NOT PLANTED: $row"
    return 1
  fi
  if ! cmake --build "$build" -j "$jobs" >"$work/build.log" 2>&1; then
    echo "caught (the build fails): $row"
    return 0
  fi
  if (cd "$build" && ctest -R "$tests" -j "$jobs" >"$work/ctest.log" 2>&1); then
    if grep -q "No tests were found" "$work/ctest.log"; then
      echo "NO TEST MATCHES: $row"
      return 1
    fi
    echo "MISSED ($(grep -c ' Test *#' "$work/ctest.log") tests passed): $row"
    return 1
  fi
  echo "caught by $(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Failed.*/\1/p' "$work/ctest.log" |
    tr '\n' ' ')): $row"
}

# The copy is made once; each planted file is put back by a fresh copy of
# its own (a new time stamp, so the next build compiles it again).
rm -rf "$copy"
mkdir -p "$copy"
tar -C "$root" --exclude='./build*' --exclude='./.git' --exclude='node_modules' -cf - . |
  tar -C "$copy" -xf -
for runner in tests/emulators/pc98 tests/web; do
  [ -d "$root/$runner/node_modules" ] && ln -s "$root/$runner/node_modules" "$copy/$runner/"
done
cmake -S "$copy" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >"$work/configure.log" || exit 1

status=0
while IFS= read -r row; do
  case "$row" in '' | '#'*) continue ;; esac
  [ -n "$only" ] && ! grep -qE -- "$only" <<<"$row" && continue
  # The fields, split at ' | ' not written '\|'.
  fields=$(sed 's/\\|/\x01/g; s/ | /\x02/g' <<<"$row")
  IFS=$'\x02' read -r file change tests <<<"$fields"
  plant "$file" "${change//$'\x01'/|}" "${tests//$'\x01'/|}" "$row" || status=1
  cp "$root/$file" "$copy/$file"
done <"$table"
[ -z "${BAUDLIFT_PLANT_DIR:-}" ] && rm -rf "$work"
exit $status
