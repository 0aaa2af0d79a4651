#!/usr/bin/env bash
# The layer rules catch what they forbid: in a copy of src/, one include of
# each forbidden kind is planted at a time, and check_layers.sh must fail
# on it and name the file; the copy without a plant must pass. The copy
# lies at a path with a space and Japanese characters, as a user's may.
#
#   layers_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work="$2/新しい folder"
check=$source_dir/tools/check_layers.sh

# FILE (under src/) and the include planted at its top.
plants=(
  "program/pipeline.cpp|fat/volume.h"
  "program/pipeline.cpp|platform/file_store.h"
  "patch/pattern_scan.cpp|program/pipeline.h"
  "driverfile/output_file.cpp|program/program_start.h"
  "patch/site_model.cpp|fat/volume.h"
  "driverfile/renames.cpp|platform/file_store.h"
  "driverfile/driver_image.cpp|patch/site_model.h"
  "base/console.cpp|patch/site_model.h"
  "base/texts.h|driverfile/driver_image.h"
  "base/runtime_error.cpp|program/pipeline.h"
  "base/command_line.cpp|fat/status.h"
  "platform/posix/console.cpp|base/console.h"
  "platform/host/drop_menu.cpp|program/program_start.h"
  "platform/stores/image_store.cpp|driverfile/output_file.h"
  "fat/volume.cpp|platform/platform.h"
  "fat/volume.cpp|driverfile/output_file.h"
  "fat/files.cpp|base/texts.h"
  "platform/posix/console.cpp|platform/win32/calls.h"
  "platform/win32/console.cpp|platform/posix/calls.h"
  "platform/web/console.cpp|platform/dos/int21.h"
  "platform/dos/console.cpp|platform/web/page.h"
  "platform/common/command_tail.cpp|platform/host/host_options.h"
  "platform/common/command_tail.cpp|platform/stores/image_store.h"
  "platform/stores/image_store.cpp|platform/host/host_start.h"
  "platform/stores/image_store.cpp|platform/posix/calls.h"
  "platform/host/host_start.cpp|platform/win32/calls.h"
  "platform/host/host_start.cpp|platform/posix/start.h"
  "platform/strays.cpp|platform/platform.h"
  "app/strays.cpp|base/console.h"
  "util/ascii.h|fat/bytes.h"
  "util/ascii.h|platform/platform.h"
)

rm -rf "$work"
mkdir -p "$work"
cp -r "$source_dir/src" "$work/src"
"$check" "$work" >/dev/null || { echo "the tree as it is breaks a rule"; exit 1; }

failed=0
for plant in "${plants[@]}"; do
  file=${plant%%|*} include=${plant#*|}
  rm -rf "$work/src"
  cp -r "$source_dir/src" "$work/src"
  target=$work/src/$file
  mkdir -p "$(dirname "$target")"
  { echo "#include \"$include\""; [ -f "$target" ] && cat "$target"; } >"$target.planted"
  mv "$target.planted" "$target"
  if output=$("$check" "$work" 2>&1); then
    echo "not caught: $include in $file"
    failed=1
  elif ! grep -q "$file" <<<"$output"; then
    echo "caught without naming $file: $output"
    failed=1
  fi
done
echo "${#plants[@]} planted includes tried"
exit $failed
