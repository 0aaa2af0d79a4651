#!/usr/bin/env bash
# The rooms of the house and what each may include, from the sources:
# - the core (src/app, src/driverfile, src/patch) reaches the system only
#   through the seam, platform/platform.h, and nothing of the FAT layer;
# - nothing below the core (src/platform, src/fat) includes the core;
# - the FAT layer includes neither the core nor a platform;
# - a platform's folder (posix, win32, dos, web) includes no other
#   platform's folder;
# - the shared folders include no platform's folder, and each only what is
#   below it: common the seam alone, stores common and the FAT layer, host
#   stores and common.
# Lists every include that breaks a rule and fails; quiet when all hold.
#
#   check_layers.sh SOURCE_DIR
set -euo pipefail
src=$1/src
platforms=(posix win32 dos web)
broken=0

# The project includes of the files of one room that match a pattern.
includes() {
  local pattern=$1
  shift
  grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)" "$@" || true
}

report() {
  local rule=$1 found=$2
  if [ -n "$found" ]; then
    echo "$rule:"
    echo "$found" | sed 's/^/  /'
    broken=1
  fi
}

core=("$src"/app/* "$src"/driverfile/* "$src"/patch/*)
report "the core includes of the platforms only platform/platform.h, nothing of the FAT layer" \
  "$(includes 'platform/|fat/' "${core[@]}" | grep -v '"platform/platform\.h"' || true)"
report "a platform includes no core header (platform.h declares the core's one entry itself)" \
  "$(includes 'app/|driverfile/|patch/' $(find "$src"/platform -type f))"
report "the FAT layer includes neither the core nor a platform" \
  "$(includes 'app/|driverfile/|patch/|platform/' "$src"/fat/*)"

for platform in "${platforms[@]}"; do
  others=$(printf '%s\n' "${platforms[@]}" | grep -vx "$platform" | paste -sd '|')
  report "the $platform platform includes no other platform's folder" \
    "$(includes "platform/($others)/" "$src"/platform/"$platform"/*)"
done
all=$(printf '%s|' "${platforms[@]}")
report "common includes only the seam" \
  "$(includes 'platform/|fat/' "$src"/platform/common/* |
    grep -vE '"platform/(platform\.h|common/)' || true)"
report "the stores include only the seam, common and the FAT layer" \
  "$(includes "platform/(${all%|}|host)/" "$src"/platform/stores/*)"
report "the host folder includes no platform's folder" \
  "$(includes "platform/(${all%|})/" "$src"/platform/host/*)"
report "only the seam's headers stand at the top of src/platform" \
  "$(find "$src"/platform -maxdepth 1 -type f ! -name platform.h ! -name file_store.h)"
exit $broken
