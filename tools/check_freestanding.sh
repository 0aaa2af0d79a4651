#!/usr/bin/env bash
# Compiles every source given (the core as BAUDLIFT.EXE compiles it) and checks that the
# objects need nothing but each other, the platform layer and the copy and
# fill routines the compiler may call: no heap, no exceptions, no RTTI, no
# run-time library (64-bit division, for one, would need it).
#
#   check_freestanding.sh [--alone] COMPILER FLAGS... -- SOURCES...
#
# --alone: the sources may not call the platform layer either (the FAT
# layer); the linker's stack pointer of wasm32 aside. NM names the symbol
# lister (llvm-nm for wasm32 objects).
set -euo pipefail
allowed='^(_ZN8platform|memcpy$|memset$)'
what="the platform layer"
if [ "$1" = "--alone" ]; then
  allowed='^(memcpy$|memset$|__stack_pointer$)'
  what="nothing else"
  shift
fi
nm=${NM:-nm}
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
defined=$("$nm" --defined-only --format=just-symbols "$out"/*.o | sort -u)
needed=$("$nm" --undefined-only --format=just-symbols "$out"/*.o | sort -u)
outside=$(comm -23 <(echo "$needed") <(echo "$defined") | grep -Ev "$allowed" || true)
if [ -n "$outside" ]; then
  echo "the sources need symbols from outside themselves and $what:"
  echo "$outside"
  exit 1
fi
echo "$# sources compile freestanding (${flags[*]:0:2}) and need $what"
