#!/usr/bin/env bash
# Builds everything and runs every test. Installs what the tests need from
# Debian's packages when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BAUDLIFT_BUILD_DIR:-$root/build-tests}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v clang++ >/dev/null || need+=(clang)
command -v clang-format >/dev/null || need+=(clang-format)
command -v ld >/dev/null || need+=(binutils)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
  need+=(libclang-rt-dev)
command -v dosbox >/dev/null || need+=(dosbox)
command -v mcopy >/dev/null || need+=(mtools)
command -v strace >/dev/null || need+=(strace)
command -v fsck.fat >/dev/null || need+=(dosfstools)
command -v llvm-nm >/dev/null || need+=(llvm)
command -v groff >/dev/null || need+=(groff-base)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v npm >/dev/null || need+=(npm)
command -v qemu-system-i386 >/dev/null || need+=(qemu-system-x86)
command -v nasm >/dev/null || need+=(nasm)
command -v lintian >/dev/null || need+=(lintian)
command -v lha >/dev/null || need+=(jlha-utils)
command -v x86_64-w64-mingw32-g++ >/dev/null || need+=(g++-mingw-w64-x86-64-win32)
command -v wine >/dev/null || need+=(wine)
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
command -v zip >/dev/null || need+=(zip)
command -v unzip >/dev/null || need+=(unzip)
command -v wasm-ld >/dev/null || need+=(lld)
command -v wasm-opt >/dev/null || need+=(binaryen)
command -v chromium >/dev/null || need+=(chromium)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

# The PC-98 emulator and the Node it needs, and the driver of the browser
# tests, each pinned by its lock file.
for runner in "$root/tests/pc98" "$root/tests/web"; do
  if ! cmp -s "$runner/package-lock.json" "$runner/node_modules/.installed-lock.json"; then
    (cd "$runner" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$runner/package-lock.json" "$runner/node_modules/.installed-lock.json"
  fi
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
