#!/usr/bin/env bash
# Makes the three floppy images that carry BAUDLIFT.EXE and BAUDLIFT.TXT:
#   BAUDLIFT.HDM  PC-98 2HD, raw: FAT12, 1024-byte sectors, 8 a track,
#                 2 heads, 77 cylinders, media FEh, 192 root entries
#   BAUDLIFT.FDI  the same disk behind a 4096-byte FDI header
#   BAUDLIFT.IMG  IBM PC 1.44 MB: FAT12, 512-byte sectors, 18 a track
# Every stamp on them and the volume serial come from SOURCE_DATE_EPOCH,
# else from the last commit's date, so one commit always gives the same
# bytes. An image is only replaced when its bytes change.
#
#   make_disk_images.sh SOURCE_DIR BAUDLIFT.EXE BAUDLIFT.TXT OUT_DIR
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: make_disk_images.sh SOURCE_DIR BAUDLIFT.EXE BAUDLIFT.TXT OUT_DIR" >&2
  exit 2
fi
source_dir=$1 exe=$2 guide=$3 out=$4

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
elif ! epoch=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) || [ -z "$epoch" ]; then
  # An unpacked source tree without its history: the README's stamp.
  epoch=$(stat -c %Y "$source_dir/README.md")
fi
readonly fat_first=315532800  # 1980-01-01, the first date FAT can hold
[ "$epoch" -ge "$fat_first" ] || epoch=$fat_first
serial=$(printf '%08X' $((epoch & 0xFFFFFFFF)))

# mtools takes the label's and the files' creation stamps from
# SOURCE_DATE_EPOCH, the files' own from the copies; local time is UTC.
export SOURCE_DATE_EPOCH=$epoch TZ=UTC MTOOLSRC=/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$exe" "$work/BAUDLIFT.EXE"
cp "$guide" "$work/BAUDLIFT.TXT"
touch -d "@$epoch" "$work/BAUDLIFT.EXE" "$work/BAUDLIFT.TXT"

mformat -C -i "$work/BAUDLIFT.HDM" -t 77 -h 2 -s 8 -S 3 -M 1024 -c 1 -m 0xFE -r 6 \
  -v BAUDLIFT -N "$serial" ::
mformat -C -i "$work/BAUDLIFT.IMG" -f 1440 -v BAUDLIFT -N "$serial" ::
for image in BAUDLIFT.HDM BAUDLIFT.IMG; do
  mcopy -m -i "$work/$image" "$work/BAUDLIFT.EXE" "$work/BAUDLIFT.TXT" ::
done

# The FDI header: eight little-endian dwords (reserved, disk type 90h for
# 2HD, header size, disk size, sector size, sectors, surfaces, cylinders),
# zero to its end.
dword() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
readonly header_size=4096
{
  header=""
  for value in 0 $((0x90)) $header_size $(stat -c %s "$work/BAUDLIFT.HDM") 1024 8 2 77; do
    header+=$(dword "$value")
  done
  printf "$header"
  head -c $((header_size - 32)) /dev/zero
  cat "$work/BAUDLIFT.HDM"
} >"$work/BAUDLIFT.FDI"

for image in BAUDLIFT.HDM BAUDLIFT.FDI BAUDLIFT.IMG; do
  cmp -s "$work/$image" "$out/$image" || mv "$work/$image" "$out/$image"
done
