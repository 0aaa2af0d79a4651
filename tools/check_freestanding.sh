#!/usr/bin/env bash
# Compiles every core source as 16-bit freestanding code, as the DOS program
# needs it: no heap, no exceptions, no RTTI, no library.
set -euo pipefail
root=$1
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
for source in "$@"; do
  if ! clang++ -std=c++20 -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti \
      -nostdlib -Wall -Wextra -Werror -I "$root/src" -c "$source" -o "$out/$(basename "$source").o"; then
    echo "not freestanding: $source"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "$# core sources compile freestanding for 16-bit DOS"
exit "$failed"
