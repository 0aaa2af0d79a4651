#!/usr/bin/env bash
# The browser page's figures: the size of its module, raw and gzipped,
# against its goals, and in Chromium the time of one run on a 20,000-byte
# driver (found by searching), and on a sparse 2 GB FAT16 HDI hard disk
# holding \WINDOWS\SYSTEM\COMM.DRV chosen with the page's file input: the
# time from the file chosen to the result, the bytes read of it and the
# renderer's peak memory; then the same image's run in each engine,
# Chromium, Firefox ESR and WebKitGTK. Not a test: the times depend on the
# machine.
#
#   tools/bench_web.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-tests}" && pwd)
runs=${2:-20}
for tool in "$build/web/baudlift.wasm" "$build/make_sample_driver" "$build/tests/support/make_disk_image"; do
  [ -e "$tool" ] || { echo "bench_web: build $tool first" >&2; exit 1; }
done
[ -d "$root/tests/web/node_modules/playwright-core" ] && [ -d "$root/tests/web/node_modules/puppeteer-core" ] ||
  { echo "bench_web: run tools/run_tests.sh first (npm ci in tests/web)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

max=$(sed -n 's/^set(BAUDLIFT_WEB_MAX_BYTES \([0-9]*\))$/\1/p' "$root/cmake/web.cmake")
maxGzip=$(sed -n 's/^set(BAUDLIFT_WEB_MAX_GZIP_BYTES \([0-9]*\))$/\1/p' "$root/cmake/web.cmake")
"$root/tools/check_web_size.sh" "$build/web/baudlift.wasm" "$max" "$maxGzip" || true

"$build/make_sample_driver" "$work/COMM.DRV" 20000
"$build/tests/support/make_disk_image" format hdi-fat16-512:2047 "$work/volume"
mmd -i "$work/volume" ::/WINDOWS ::/WINDOWS/SYSTEM
mcopy -m -i "$work/volume" "$work/COMM.DRV" ::/WINDOWS/SYSTEM/
"$build/tests/support/make_disk_image" wrap hdi-fat16-512:2047 "$work/volume" "$work/DISK.HDI"
rm "$work/volume"
node "$root/tests/web/bench_page.js" "$build/web" "$work/COMM.DRV" "$work/DISK.HDI" "$runs"
node "$root/tests/web/bench_engines.js" "$build/web" "$work/COMM.DRV" "$work/DISK.HDI"
