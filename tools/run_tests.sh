#!/usr/bin/env bash
# Builds everything and runs every test. Installs what the tests need from
# Debian's packages when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BAUDLIFT_BUILD_DIR:-$root/build-tests}

. "$root/tools/packages.sh"
need_build_tools
need clang-format clang-format
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
  need+=(libclang-rt-dev)
need dosbox dosbox
need strace strace
need fsck.fat dosfstools
need llvm-nm llvm
need groff groff-base
need dpkg-shlibdeps dpkg-dev
need npm npm
need qemu-system-i386 qemu-system-x86
need nasm nasm
need lintian lintian
need x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64-win32
need wine wine
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
need zip zip
need unzip unzip
need chromium chromium
# A Japanese font, for the page's Japanese screenshots.
[ -d /usr/share/fonts/truetype/vlgothic ] || need+=(fonts-vlgothic)
install_needed

# The PC-98 emulator and the Node it needs, and the driver of the browser
# tests, each pinned by its lock file.
for runner in "$root/tests/emulators/pc98" "$root/tests/web"; do
  if ! cmp -s "$runner/package-lock.json" "$runner/node_modules/.installed-lock.json"; then
    (cd "$runner" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$runner/package-lock.json" "$runner/node_modules/.installed-lock.json"
  fi
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
