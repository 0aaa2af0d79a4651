#!/usr/bin/env bash
# The layers of the tree and what each may include, from the sources.
# The core, top to bottom:
# - the top (src/program: start, pipeline, probe) includes the work, the
#   ground and, of the platforms, only the seam (platform/platform.h);
# - the work (src/patch, src/driverfile) includes the ground and the seam,
#   never the top; driverfile stands below patch;
# - the ground (src/base: console, texts, exit codes, run-time errors, I/O
#   sites, command line) includes only itself and the seam;
# - nothing of the core includes the FAT layer.
# Below the core:
# - no platform includes a core header (the seam declares the core's
#   entries itself);
# - the FAT layer includes neither the core nor a platform;
# - a platform's folder (posix, win32, dos, web) includes no other
#   platform's folder;
# - the shared folders include no platform's folder, and each only what is
#   below it: common the seam alone, stores common and the FAT layer, host
#   stores and common.
# Under everything, src/util (small freestanding helpers) includes nothing
# of the project, and every folder may include it.
# Lists every include that breaks a rule and fails; quiet when all hold.
# A file that cannot be read fails the check too.
#
#   check_layers.sh SOURCE_DIR
set -euo pipefail
src="$1/src"
platforms=(posix win32 dos web)
broken=0

[ -d "$src" ] || { echo "check_layers.sh: no folder $src" >&2; exit 2; }

# The files of a folder under src/ (recursively), one a line.
files_of() {
  local folder
  for folder in "$@"; do
    [ -d "$src/$folder" ] && find "$src/$folder" -type f
  done
  return 0
}

# The project includes matching a pattern in the files named on standard
# input, one a line. A file grep cannot read is a finding of its own, so
# that a check that could not look never passes; no match is no finding.
includes() {
  local pattern=$1 status=0 found list=()
  mapfile -t list
  [ ${#list[@]} -gt 0 ] || return 0
  found=$(grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)" "${list[@]}" 2>&1) ||
    status=$?
  if [ "$status" -gt 1 ]; then
    printf 'grep could not read the sources: %s\n' "$found"
    return 0
  fi
  printf '%s' "$found"
}

report() {
  local rule=$1 found=$2
  if [ -n "$found" ]; then
    echo "$rule:"
    echo "$found" | sed 's/^/  /'
    broken=1
  fi
}

report "the top includes of the platforms only the seam, nothing of the FAT layer" \
  "$(files_of program | includes 'platform/|fat/' | grep -v '"platform/platform\.h"' || true)"
report "the work includes nothing of the top, of the platforms only the seam, nothing of the FAT layer" \
  "$(files_of patch driverfile | includes 'program/|platform/|fat/' |
    grep -v '"platform/platform\.h"' || true)"
report "driverfile stands below patch and includes none of it" \
  "$(files_of driverfile | includes 'patch/')"
report "the ground includes only itself and the seam" \
  "$(files_of base | includes 'program/|patch/|driverfile/|platform/|fat/' |
    grep -v '"platform/platform\.h"' || true)"
report "a platform includes no core header (platform.h declares the core's entries itself)" \
  "$(files_of platform | includes 'program/|patch/|driverfile/|base/')"
report "the FAT layer includes neither the core nor a platform" \
  "$(files_of fat | includes 'program/|patch/|driverfile/|base/|platform/')"

for platform in "${platforms[@]}"; do
  others=$(printf '%s\n' "${platforms[@]}" | grep -vx "$platform" | paste -sd '|')
  report "the $platform platform includes no other platform's folder" \
    "$(files_of "platform/$platform" | includes "platform/($others)/")"
done
all=$(printf '%s|' "${platforms[@]}")
report "common includes only the seam" \
  "$(files_of platform/common | includes 'platform/|fat/' |
    grep -vE '"platform/(platform\.h|common/)' || true)"
report "the stores include only the seam, common and the FAT layer" \
  "$(files_of platform/stores | includes "platform/(${all%|}|host)/")"
report "the host folder includes no platform's folder" \
  "$(files_of platform/host | includes "platform/(${all%|})/")"
report "util includes nothing of the project" \
  "$(files_of util | includes '')"
report "only the seam's headers stand at the top of src/platform" \
  "$(find "$src/platform" -maxdepth 1 -type f ! -name platform.h ! -name file_store.h)"
report "every source lies in a folder of a layer" \
  "$(find "$src" -mindepth 1 -maxdepth 1 -type d ! -name program ! -name patch ! -name driverfile \
    ! -name base ! -name fat ! -name platform ! -name util -exec find {} -type f \;)"
exit $broken
