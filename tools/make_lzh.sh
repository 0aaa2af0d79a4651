#!/usr/bin/env bash
# Makes BAUDLIFT.LZH, the archive PC-98 users pass DOS programs around in:
# header level 1, method lh5 and the OS MS-DOS, as LHA for DOS writes them,
# holding the files named and LICENSE, listed by name, with their DOS dates
# (from tools/source_epoch.sh, in UTC), so that one commit always gives the
# same bytes.
#
#   make_lzh.sh SOURCE_DIR OUT.LZH FILE...
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: make_lzh.sh SOURCE_DIR OUT.LZH FILE..." >&2
  exit 2
fi
source_dir=$1 out=$2
shift 2
epoch=$("$source_dir/tools/source_epoch.sh" "$source_dir")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t files < <("$source_dir/tools/dos_files.sh" "$source_dir" "$work/files" "$epoch" "$@")
# lha stores the names as given, in the order given: beside the files, in
# name order. The DOS dates it writes are local time.
mapfile -t names < <(for file in "${files[@]}"; do basename "$file"; done | LC_ALL=C sort)
(cd "$work/files" && TZ=UTC lha c1o5q "$work/BAUDLIFT.LZH" "${names[@]}" >/dev/null)

# The CRC-16 LHA keeps of a header (polynomial A001h, reflected) over the
# bytes b[FROM] to b[TO - 1].
header_crc() {
  local from=$1 to=$2 crc=0 i k
  for ((i = from; i < to; i++)); do
    crc=$((crc ^ b[i]))
    for ((k = 0; k < 8; k++)); do
      if ((crc & 1)); then crc=$(((crc >> 1) ^ 0xA001)); else crc=$((crc >> 1)); fi
    done
  done
  echo $crc
}

# Every member's header says MS-DOS ('M'), as LHA for DOS writes it: the OS
# byte set, the header's checksum and its CRC (the extended header of type
# 00h) made again.
mapfile -t b < <(od -An -v -tu1 "$work/BAUDLIFT.LZH" | tr -s ' ' '\n' | grep -v '^$')
at=0
while ((b[at] != 0)); do
  size=${b[at]}
  name_length=${b[at + 21]}
  b[at + 24 + name_length]=77
  skip=$((b[at + 7] | b[at + 8] << 8 | b[at + 9] << 16 | b[at + 10] << 24))
  # The extended headers after the base header, each ending with the size
  # of the next; the type 00h one holds the header's CRC.
  next=$((b[at + size] | b[at + size + 1] << 8))
  ext=$((at + size + 2))
  crc_at=-1
  while ((next != 0)); do
    ((b[ext] == 0)) && crc_at=$((ext + 1))
    ext=$((ext + next))
    next=$((b[ext - 2] | b[ext - 1] << 8))
  done
  sum=0
  for ((i = at + 2; i < at + size + 2; i++)); do sum=$(((sum + b[i]) & 0xFF)); done
  b[at + 1]=$sum
  if ((crc_at >= 0)); then
    b[crc_at]=0 b[crc_at + 1]=0
    crc=$(header_crc "$at" "$ext")
    b[crc_at]=$((crc & 0xFF)) b[crc_at + 1]=$((crc >> 8))
  fi
  at=$((at + size + 2 + skip))
done
printf -v escaped '\\x%02x' "${b[@]}"
printf "$escaped" >"$work/DOS.LZH"
cmp -s "$work/DOS.LZH" "$out" || mv "$work/DOS.LZH" "$out"
