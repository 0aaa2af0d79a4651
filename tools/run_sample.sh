#!/usr/bin/env bash
# Builds the programs (the host program, BAUDLIFT.EXE, its guides, the
# floppy images, BAUDLIFT.LZH and the browser page, no tests) in build/ and
# runs the host program in a scratch folder. Installs what the build needs
# from Debian's packages when it is missing.
#   tools/run_sample.sh                 a generated sample driver: /N, then /R
#                                       on the patched result in scratch/undo
#   tools/run_sample.sh FILE [OPTIONS]  FILE as COMM.DRV, with OPTIONS (/N)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
scratch=$root/scratch

. "$root/tools/packages.sh"
need_build_tools
install_needed

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DBAUDLIFT_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
driver=$(mktemp)
trap 'rm -f "$driver"' EXIT
if [ $# -gt 0 ]; then
  cp "$1" "$driver"
  shift
else
  "$build/make_sample_driver" "$driver"
fi
rm -rf "$scratch"
mkdir -p "$scratch"
cp "$driver" "$scratch/COMM.DRV"
chmod 644 "$scratch/COMM.DRV"

run() {  # folder, options...
  local folder=$1 status=0
  shift
  echo "[$folder\$ baudlift $*]"
  (cd "$folder" && "$build/baudlift" "$@" </dev/null) || status=$?
  echo "[exit code $status; files:]"
  ls -l --time-style=+%Y-%m-%d\ %H:%M:%S "$folder" | grep -v '^total'
  return "$status"
}

if [ $# -gt 0 ]; then
  run "$scratch" "$@"
  exit
fi
run "$scratch" /N
mkdir -p "$scratch/undo"
cp -p "$scratch/BAUDLIFT.DRV" "$scratch/undo/COMM.DRV"
run "$scratch/undo" /R
cmp "$scratch/COMM.DRV" "$scratch/undo/COMM_ORG.DRV" && echo "[undo gave back the sample driver byte for byte]"
