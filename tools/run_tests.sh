#!/usr/bin/env bash
# Builds everything and runs every test. Installs what the tests need from
# Debian's packages when it is missing. BAUDLIFT_BUILD_DIR chooses the build
# folder; BAUDLIFT_CXX and BAUDLIFT_BUILD_TYPE the host compiler and build
# type of a new one (clang++ and the project's default unless set; for
# example g++ and Release, in a folder of their own).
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
# The page's other engines: Firefox ESR, and WebKitGTK's MiniBrowser through
# WebKitWebDriver on an Xvfb screen.
need firefox-esr firefox-esr
need WebKitWebDriver webkit2gtk-driver
need xvfb-run xvfb
# A Japanese font, for the page's Japanese screenshots.
[ -d /usr/share/fonts/truetype/vlgothic ] || need+=(fonts-vlgothic)
need localedef locales
install_needed

# A Japanese user's locale, for the host programs' Japanese rows: wine, too,
# opens a program under a path with Japanese characters only in a UTF-8
# locale the system has.
locale -a 2>/dev/null | grep -qix 'ja_JP.utf8' || localedef -i ja_JP -c -f UTF-8 ja_JP.UTF-8

# The PC-98 emulator and the Node it needs, and the driver of the browser
# tests, each pinned by its lock file.
for runner in "$root/tests/emulators/pc98" "$root/tests/web"; do
  if ! cmp -s "$runner/package-lock.json" "$runner/node_modules/.installed-lock.json"; then
    (cd "$runner" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$runner/package-lock.json" "$runner/node_modules/.installed-lock.json"
  fi
done

# The real-kernel suite boots the FreeDOS floppy named here, if any (by
# default the one beside the tree, ../shared/freedos/freedos722.img).
options=()
if [ -n "${BAUDLIFT_FREEDOS_IMAGE:-}" ]; then
  options+=("-DBAUDLIFT_FREEDOS_IMAGE=$(realpath "$BAUDLIFT_FREEDOS_IMAGE")")
fi
if [ -n "${BAUDLIFT_BUILD_TYPE:-}" ]; then
  options+=("-DCMAKE_BUILD_TYPE=$BAUDLIFT_BUILD_TYPE")
fi
# Any compiler warning fails the build of the tests.
configured=$(cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="${BAUDLIFT_CXX:-clang++}" \
  -DBAUDLIFT_WERROR=ON "${options[@]}")
cmake --build "$build"
cd "$build"
status=0
ctest --output-on-failure -j "$(nproc)" | tee ctest-output.log || status=$?

# What this run did not test, and why: each skipped test with the lines it
# printed, and each part of the tree the configure step left out.
skipped=$(sed -n 's/^ *[0-9]*\/[0-9]* Test *#\([0-9]*\): .*\*\*\*Skipped.*/\1/p' ctest-output.log)
if [ -n "$skipped" ]; then
  echo
  echo "Skipped tests, with their reasons:"
  awk -v wanted=" $(echo $skipped) " '
    /^[0-9]+\/[0-9]+ Testing: / { split($1, at, "/"); name = substr($0, index($0, ": ") + 2)
                                  keep = index(wanted, " " at[1] " ") > 0; shown = 0; next }
    keep && /^Output:$/ { inside = 1; getline; next }
    keep && /^<end of output>$/ { inside = 0; if (!shown) print "  " name; next }
    keep && inside && $0 != "" && $0 !~ /^(\[|Note: |Running main|Google Test trace)/ {
      print "  " name ": " $0; shown = 1 }' Testing/Temporary/LastTest.log
fi
left_out=$(grep -E "not (built|made)" <<<"$configured" | sed 's/^-- //' || true)
if [ -n "$left_out" ]; then
  echo
  echo "Left out by the configure step, so not tested:"
  sed 's/^/  /' <<<"$left_out"
fi
exit $status
