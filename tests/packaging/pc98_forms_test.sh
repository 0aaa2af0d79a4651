#!/usr/bin/env bash
# The forms PC-98 users share, opened as they would open them:
#   BAUDLIFT.D88   read back by the project's own D88 reader (read_d88),
#                  which must give the bytes of BAUDLIFT.HDM;
#   BAUDLIFT.LZH   listed and unpacked by lha (jlha-utils): BAUDLIFT.EXE,
#                  the guides and LICENSE (CR LF) as built, in name
#                  order, each in a
#                  header of level 1 packed with lh5, naming MS-DOS as its
#                  OS and carrying the DOS
#                  date and time of the build (tools/source_epoch.sh).
#
#   pc98_forms_test.sh SOURCE_DIR BUILD_DIR READ_D88 SCRATCH
set -euo pipefail
source_dir=$1 build=$2 read_d88=$3 scratch=$4
rm -rf "$scratch" && mkdir -p "$scratch"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$read_d88" "$build/BAUDLIFT.D88" "$scratch/d88.raw"
cmp "$scratch/d88.raw" "$build/BAUDLIFT.HDM" || fail "BAUDLIFT.D88 does not hold the disk of BAUDLIFT.HDM"
echo "ok: BAUDLIFT.D88 holds the disk of BAUDLIFT.HDM"

lzh=$build/BAUDLIFT.LZH
# The members in name order, as an archive lists them.
readonly names=(BAUDLIFT.EXE BAUDLIFT.JPN BAUDLIFT.TXT LICENSE)
mkdir -p "$scratch/unpacked"
(cd "$scratch/unpacked" && lha xq "$lzh") || fail "lha cannot unpack $lzh"
(cd "$scratch/unpacked" && ls) >"$scratch/unpacked.txt"
printf '%s\n' "${names[@]}" | sort | diff - "$scratch/unpacked.txt" || fail "BAUDLIFT.LZH holds other files"
for name in BAUDLIFT.EXE BAUDLIFT.TXT BAUDLIFT.JPN; do
  cmp "$scratch/unpacked/$name" "$build/$name" || fail "$name in BAUDLIFT.LZH is not the built one"
done
sed 's/$/\r/' "$source_dir/LICENSE" | cmp - "$scratch/unpacked/LICENSE" || fail "LICENSE in BAUDLIFT.LZH"
lha t "$lzh" >/dev/null || fail "lha finds BAUDLIFT.LZH damaged"

# The headers, in order: size, checksum, method, packed size (extended
# headers included), original size, DOS time and date, attribute, level,
# name; after the name CRC, OS and the extended headers.
epoch=$("$source_dir/tools/source_epoch.sh" "$source_dir")
read -r year month day hour minute second < <(date -u -d "@$epoch" '+%Y %-m %-d %-H %-M %-S')
dos_stamp=$(( ((year - 1980) << 25 | month << 21 | day << 16) | (hour << 11 | minute << 5 | second / 2) ))
mapfile -t bytes < <(od -A n -v -t u1 -w1 "$lzh" | tr -d ' ')
le() { local at=$1 size=$2 value=0 i; for ((i = size - 1; i >= 0; i--)); do value=$((value << 8 | bytes[at + i])); done; echo $value; }
at=0 entry=0
while [ "${bytes[$at]}" -ne 0 ]; do
  method=$(printf "\\$(printf %03o "${bytes[$((at + 2))]}")")
  for i in 3 4 5 6; do method+=$(printf "\\$(printf %03o "${bytes[$((at + i))]}")"); done
  name_length=${bytes[$((at + 21))]}
  name=""
  for ((i = 0; i < name_length; i++)); do name+=$(printf "\\$(printf %03o "${bytes[$((at + 22 + i))]}")"); done
  [ "$name" = "${names[$entry]}" ] || fail "entry $entry is $name, not ${names[$entry]}"
  [ "$method" = "-lh5-" ] || fail "$name is packed with $method, not -lh5-"
  [ "${bytes[$((at + 20))]}" -eq 1 ] || fail "$name has a header of level ${bytes[$((at + 20))]}, not 1"
  os=${bytes[$((at + 24 + name_length))]}
  [ "$os" -eq 77 ] || fail "$name's header names the OS $(printf %02Xh "$os"), not 'M' (MS-DOS)"
  stamp=$(le $((at + 15)) 4)
  [ "$stamp" -eq "$dos_stamp" ] || fail "$name is dated $(printf %08X "$stamp"), not $(printf %08X "$dos_stamp")"
  echo "ok: $name, level 1, -lh5-, OS 'M', DOS stamp $(printf %08X "$stamp")"
  at=$((at + bytes[at] + 2 + $(le $((at + 7)) 4)))
  entry=$((entry + 1))
done
[ "$entry" -eq ${#names[@]} ] || fail "BAUDLIFT.LZH has $entry entries"
echo "ok: BAUDLIFT.LZH"
