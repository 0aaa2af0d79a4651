#!/usr/bin/env bash
# Times the image mode against the route users take without it, on the same
# images: a 512 MB HDI hard disk, a 1.44 MB floppy, a 2 GB FAT16 HDI of
# 32 KB clusters whose \WINDOWS\SYSTEM holds 300 files besides the driver,
# and 512 MB HDIs whose \WINDOWS\SYSTEM holds 10,000 and 20,000 files, each
# with \WINDOWS\SYSTEM\COMM.DRV. The mtools route: the volume's
# offset (worked out here, by hand for a user), mcopy the driver out, run
# the program on it, mcopy -m -o both files back. Prints the time of each
# route (the best of RUNS), their ratio, the bytes each writes into the
# image, the image mode's reads: the 512-byte sectors it reads and how
# many distinct ones they are (the goal: each read once), and the flushes
# of the image it makes.
#
#   tools/bench_image.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-tests}" && pwd)
runs=${2:-5}
program=$build/baudlift
maker=$build/tests/support/make_disk_image
for tool in "$program" "$maker" "$build/make_sample_driver"; do
  [ -x "$tool" ] || { echo "bench_image: build $tool first" >&2; exit 1; }
done
for command in mcopy strace; do
  command -v "$command" >/dev/null || { echo "bench_image: needs $command" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/make_sample_driver" "$work/COMM.DRV"


# Sectors read from FILE by the traced commands in LOG, and how many distinct.
sectors_read() {
  grep -E "^[0-9]+ +pread64\([0-9]+<$1>" "$2" |
    sed -E 's/.*, ([0-9]+), ([0-9]+)\) = ([0-9]+)$/\2 \3/' |
    awk '{ first = int($1 / 512); last = int(($1 + $2 - 1) / 512)
           for (s = first; s <= last; ++s) { ++all; if (!(s in seen)) { seen[s] = 1; ++distinct } } }
         END { printf "%d %d\n", all, distinct }'
}

# Flushes of FILE by the traced commands in LOG.
flushes() {
  grep -cE "^[0-9]+ +f(data)?sync\([0-9]+<$1>" "$2" || true
}

# Bytes written into FILE by the traced commands in LOG.
written() {
  grep -E "^[0-9]+ +(pwrite64|write)\([0-9]+<$1>" "$2" | sed -E 's/.*= ([0-9]+)$/\1/' |
    awk '{ sum += $1 } END { print sum + 0 }'
}

image_route() {
  "$program" --image "$1" /P > /dev/null
}

mtools_route() {
  local image=$1 offset=$2 folder=$3
  rm -rf "$folder" && mkdir "$folder"
  mcopy -n -m -i "$image@@$offset" ::/WINDOWS/SYSTEM/COMM.DRV "$folder/COMM.DRV"
  (cd "$folder" && "$program" /P > /dev/null)
  mcopy -m -o -i "$image@@$offset" "$folder/COMM.DRV" "$folder/COMM_ORG.DRV" ::/WINDOWS/SYSTEM/
}

best() {
  local what=$1 image=$2 offset=$3 least=
  for _ in $(seq "$runs"); do
    cp "$work/pristine" "$image"
    sync
    # Microseconds from bash's own clock: no process started to read it.
    local start end
    start=${EPOCHREALTIME/./}
    if [ "$what" = image ]; then image_route "$image"; else mtools_route "$image" "$offset" "$work/out"; fi
    end=${EPOCHREALTIME/./}
    local took=$((end - start))
    if [ -z "$least" ] || [ "$took" -lt "$least" ]; then least=$took; fi
  done
  echo "$least"
}

# COUNT small files in the folder FOLDER.
make_files() {
  mkdir -p "$1"
  for i in $(seq -w 1 "$2"); do echo "file $i" > "$1/F$i.DLL"; done
}
make_files "$work/files-300" 300
make_files "$work/files-10000" 10000
make_files "$work/files-20000" 20000

for bench in hdi-fat16-512:512 floppy-1440 hdi-fat16-512:2000:300 hdi-fat16-512:512:10000 \
  hdi-fat16-512:512:20000; do
  form=${bench%:*}
  files=${bench##*:}
  case "$bench" in
    *:*:*) ;;
    *) form=$bench files=0 ;;
  esac
  name=${form%%:*}
  [ "$files" -ne 0 ] && name=hdi-${form##*:}mb-$files-files
  "$maker" format "$form" "$work/volume"
  mmd -i "$work/volume" ::/WINDOWS ::/WINDOWS/SYSTEM
  if [ "$files" -ne 0 ]; then
    mcopy -m -i "$work/volume" "$work/files-$files/"* ::/WINDOWS/SYSTEM/
  fi
  mcopy -m -i "$work/volume" "$work/COMM.DRV" ::/WINDOWS/SYSTEM/
  "$maker" wrap "$form" "$work/volume" "$work/pristine"
  offset=$("$maker" offset "$form")
  image=$work/disk.img
  imageTime=$(best image "$image" "$offset")
  mtoolsTime=$(best mtools "$image" "$offset")
  cp "$work/pristine" "$image"
  strace -f -y -e trace=write,pwrite64,pread64,fsync,fdatasync -o "$work/trace" \
    "$program" --image "$image" /P > /dev/null
  imageBytes=$(written "$image" "$work/trace")
  imageFlushes=$(flushes "$image" "$work/trace")
  read -r sectors distinct < <(sectors_read "$image" "$work/trace")
  cp "$work/pristine" "$image"
  strace -f -y -e trace=write,pwrite64 -o "$work/trace" bash -c "$(declare -f mtools_route); program=$program mtools_route $image $offset $work/out"
  mtoolsBytes=$(written "$image" "$work/trace")
  size=$(stat -c %s "$work/pristine")
  awk -v n="$name" -v s="$size" -v i="$imageTime" -v m="$mtoolsTime" -v ib="$imageBytes" -v mb="$mtoolsBytes" \
    -v r="$sectors" -v d="$distinct" -v f="$imageFlushes" \
    'BEGIN { printf "%-23s %10d bytes  --image %8.1f ms  mtools %8.1f ms  ratio %.2f  written: --image %d bytes, mtools %d bytes  --image read %d sectors, %d distinct, %d flushes\n",
             n, s, i / 1000, m / 1000, i / m, ib, mb, r, d, f }'
done
