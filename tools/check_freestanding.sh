#!/usr/bin/env bash
# Compiles every core source as BAUDLIFT.EXE compiles it and checks that the
# objects need nothing but each other, the platform layer and the copy and
# fill routines the compiler may call: no heap, no exceptions, no RTTI, no
# run-time library (64-bit division, for one, would need it).
#
#   check_freestanding.sh COMPILER DOS_FLAGS... -- CORE_SOURCES...
set -euo pipefail
compiler=$1
shift
flags=()
while [ "$1" != "--" ]; do
  flags+=("$1")
  shift
done
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
for source in "$@"; do
  if ! "$compiler" "${flags[@]}" -c "$source" -o "$out/$(basename "$source").o"; then
    echo "not freestanding: $source"
    failed=1
  fi
done
[ "$failed" = 0 ] || exit 1
defined=$(nm --defined-only --format=just-symbols "$out"/*.o | sort -u)
needed=$(nm --undefined-only --format=just-symbols "$out"/*.o | sort -u)
outside=$(comm -23 <(echo "$needed") <(echo "$defined") | grep -Ev '^(_ZN8platform|memcpy$|memset$)' || true)
if [ -n "$outside" ]; then
  echo "the core needs symbols from outside itself and the platform layer:"
  echo "$outside"
  exit 1
fi
echo "$# core sources compile freestanding for 16-bit DOS and need only the platform layer"
