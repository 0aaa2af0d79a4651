#!/usr/bin/env bash
# Lays out the files a DOS user gets in FOLDER, each stamped with the given
# time: the files named, then LICENSE with CR LF line ends, as DOS keeps
# text. Prints their paths in that order, the order they go onto a disk or
# into an archive.
#
#   dos_files.sh SOURCE_DIR FOLDER EPOCH FILE...
set -euo pipefail
source_dir=$1 folder=$2 epoch=$3
shift 3
mkdir -p "$folder"
for file in "$@"; do
  cp "$file" "$folder/"
  echo "$folder/$(basename "$file")"
done
sed 's/$/\r/' "$source_dir/LICENSE" >"$folder/LICENSE"
echo "$folder/LICENSE"
touch -d "@$epoch" "$folder"/*
