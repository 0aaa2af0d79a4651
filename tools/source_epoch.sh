#!/usr/bin/env bash
# Prints the time every stamp of the DOS files, images, archives and
# packages is set from: SOURCE_DATE_EPOCH when it is set, else the last
# commit's date, else (an unpacked source tree without its history) the
# README's stamp; never before 1980-01-01, the first date FAT and LZH hold.
#
#   source_epoch.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
elif ! epoch=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) || [ -z "$epoch" ]; then
  epoch=$(stat -c %Y "$source_dir/README.md")
fi
readonly dos_first=315532800
[ "$epoch" -ge "$dos_first" ] || epoch=$dos_first
echo "$epoch"
