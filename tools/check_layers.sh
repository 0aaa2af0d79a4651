#!/usr/bin/env bash
# The rooms of the house and what each may include, from the sources:
# the core (src/app, src/driverfile, src/patch) reaches the system only
# through the seam, platform/platform.h, and nothing of the FAT layer;
# nothing below the core (src/platform, src/fat) includes the core; the FAT
# layer includes neither the core nor a platform. Lists every include that
# breaks a rule and fails; quiet when all hold.
#
#   check_layers.sh SOURCE_DIR
set -euo pipefail
src=$1/src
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
  "$(includes 'app/|driverfile/|patch/' "$src"/platform/*)"
report "the FAT layer includes neither the core nor a platform" \
  "$(includes 'app/|driverfile/|patch/|platform/' "$src"/fat/*)"
exit $broken
