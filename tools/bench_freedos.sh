#!/usr/bin/env bash
# Benchmark, not a test: BAUDLIFT.EXE on FreeDOS under QEMU, each main option
# once on a fresh 1.44 MB floppy, counted by the launcher INJECT.COM: the
# INT 21h calls, and the INT 13h read and write requests (with their
# sectors) to the floppy, next to the least a run could do for the driver's
# size: its sectors read once, the output's written once, one directory and
# two FAT sector updates.
#
#   tools/bench_freedos.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BAUDLIFT_BUILD_DIR:-$root/build-tests}}
cmake --build "$build" --target baudlift_freedos_tests >/dev/null
"$build/tests/emulators/freedos/baudlift_freedos_tests" --bench
