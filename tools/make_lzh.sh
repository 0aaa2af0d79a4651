#!/usr/bin/env bash
# Makes BAUDLIFT.LZH, the archive PC-98 users pass DOS programs around in:
# header level 1 and method lh5, as LHA for DOS writes them, holding the
# files named and LICENSE with their DOS dates (from tools/source_epoch.sh,
# in UTC), so that one commit always gives the same bytes.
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
names=()
for file in "${files[@]}"; do names+=("$(basename "$file")"); done
# lha stores the names as given, so it runs beside the files; the DOS
# dates it writes are local time.
(cd "$work/files" && TZ=UTC lha c1o5q "$work/BAUDLIFT.LZH" "${names[@]}" >/dev/null)
cmp -s "$work/BAUDLIFT.LZH" "$out" || mv "$work/BAUDLIFT.LZH" "$out"
