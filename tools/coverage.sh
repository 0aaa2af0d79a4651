#!/usr/bin/env bash
# Line and branch coverage of src/ by the host tests, with clang's
# source-based coverage: the unit tests (the core through the in-memory
# platform) and the fuzz seeds, the host-layer tests and the end-to-end
# runs of the host program, strace runs included.
#   tools/coverage.sh [BUILD_DIR]   (default: build-coverage)
# The host program ends with _exit, so the counters are kept in continuous
# mode (%c): mapped onto the profile file as they count, nothing is written
# at exit. One file per program (%m), shared by all its runs: process ids
# come round again over thousands of runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-coverage}
llvm=$(ls -d /usr/lib/llvm-* | sort -V | tail -n 1)/bin
flags="-fprofile-instr-generate -fcoverage-mapping -mllvm -runtime-counter-relocation"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DBAUDLIFT_DOS=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate >/dev/null
binaries=(baudlift tests/base/baudlift_base_tests tests/driverfile/baudlift_driverfile_tests
  tests/patch/baudlift_patch_tests tests/program/baudlift_program_tests tests/platform/host/baudlift_host_options_tests
  tests/platform/stores/baudlift_image_store_tests tests/platform/posix/baudlift_posix_tests
  tests/platform/posix/baudlift_end_to_end_tests tests/fuzz/baudlift_fuzz_seed_tests)
targets=()
for binary in "${binaries[@]}"; do targets+=("$(basename "$binary")"); done
cmake --build "$build" --target "${targets[@]}"

profiles=$build/profiles
rm -rf "$profiles"
mkdir -p "$profiles"
export LLVM_PROFILE_FILE="$profiles/%m%c.profraw"
for binary in "${binaries[@]:1}"; do
  (cd "$build" && "./$binary" --gtest_brief=1)
done

# A run under a file-size limit may fail to make its profile; the others count.
"$llvm/llvm-profdata" merge -sparse -failure-mode=all "$profiles"/*.profraw \
  -o "$build/coverage.profdata"
objects=("$build/${binaries[0]}")
for binary in "${binaries[@]:1}"; do objects+=(-object "$build/$binary"); done
"$llvm/llvm-cov" report "${objects[@]}" -instr-profile "$build/coverage.profdata" "$root/src"
"$llvm/llvm-cov" show "${objects[@]}" -instr-profile "$build/coverage.profdata" -format=html \
  -show-branches=count -output-dir "$build/coverage-html" "$root/src"
echo "HTML report: $build/coverage-html/index.html"
