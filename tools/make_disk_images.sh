#!/usr/bin/env bash
# Makes the four floppy images that carry BAUDLIFT.EXE, its guides and
# LICENSE:
#   BAUDLIFT.HDM  PC-98 2HD, raw: FAT12, 1024-byte sectors, 8 a track,
#                 2 heads, 77 cylinders, media FEh, 192 root entries
#   BAUDLIFT.FDI  the same disk behind a 4096-byte FDI header
#   BAUDLIFT.D88  the same disk in D88 form (tools/make_d88.cpp)
#   BAUDLIFT.IMG  IBM PC 1.44 MB: FAT12, 512-byte sectors, 18 a track
# None holds a system: the boot sector code after the BIOS parameter block
# (tools/boot/) says so on the screen, the PC-98 one on the 2HD disks, the
# IBM one on the 1.44 MB disk. Every stamp on them and the volume serial
# come from tools/source_epoch.sh, so one commit always gives the same
# bytes. An image is only replaced when its bytes change.
#
#   make_disk_images.sh SOURCE_DIR OUT_DIR BOOT_PC98 BOOT_IBM MAKE_D88 FILE...
set -euo pipefail
if [ $# -lt 6 ]; then
  echo "usage: make_disk_images.sh SOURCE_DIR OUT_DIR BOOT_PC98 BOOT_IBM MAKE_D88 FILE..." >&2
  exit 2
fi
source_dir=$1 out=$2 boot_pc98=$3 boot_ibm=$4 make_d88=$5
shift 5

epoch=$("$source_dir/tools/source_epoch.sh" "$source_dir")
serial=$(printf '%08X' $((epoch & 0xFFFFFFFF)))

# mtools takes the label's and the files' creation stamps from
# SOURCE_DATE_EPOCH, the files' own from the copies; local time is UTC.
export SOURCE_DATE_EPOCH=$epoch TZ=UTC MTOOLSRC=/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t files < <("$source_dir/tools/dos_files.sh" "$source_dir" "$work/files" "$epoch" "$@")

# The boot code goes after the BIOS parameter block (at 3Eh, where the
# jump mformat writes lands) and before the 55h AAh at 510.
readonly code_at=$((0x3E)) code_end=510
put_boot_code() {  # image, code
  local size
  size=$(stat -c %s "$2")
  if [ $((code_at + size)) -gt $code_end ]; then
    echo "make_disk_images: boot code $2 of $size bytes does not fit before byte $code_end" >&2
    exit 1
  fi
  dd if="$2" of="$1" bs=1 seek=$code_at conv=notrunc status=none
}

mformat -C -i "$work/BAUDLIFT.HDM" -t 77 -h 2 -s 8 -S 3 -M 1024 -c 1 -m 0xFE -r 6 \
  -v BAUDLIFT -N "$serial" ::
mformat -C -i "$work/BAUDLIFT.IMG" -f 1440 -v BAUDLIFT -N "$serial" ::
put_boot_code "$work/BAUDLIFT.HDM" "$boot_pc98"
put_boot_code "$work/BAUDLIFT.IMG" "$boot_ibm"
for image in BAUDLIFT.HDM BAUDLIFT.IMG; do
  mcopy -m -i "$work/$image" "${files[@]}" ::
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
"$make_d88" "$work/BAUDLIFT.HDM" BAUDLIFT "$work/BAUDLIFT.D88"

for image in BAUDLIFT.HDM BAUDLIFT.FDI BAUDLIFT.D88 BAUDLIFT.IMG; do
  cmp -s "$work/$image" "$out/$image" || mv "$work/$image" "$out/$image"
done
