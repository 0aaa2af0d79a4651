#!/usr/bin/env bash
# Makes a release in dist/: the Debian package, the tarball (the tree for
# /usr/local), BAUDLIFT.LZH, the floppy images BAUDLIFT.HDM, .FDI, .D88 and
# .IMG, the browser page as a tarball when the build makes one (build/web)
# and beside it the page in one file (baudlift-VERSION.html),
# the Windows ZIP when the build makes it, and SHA256SUMS over them all.
# Every time stamp comes from SOURCE_DATE_EPOCH, else from the last commit,
# and no path of the build is left in any file, so two runs of one commit
# give the same bytes wherever the tree lies. Installs what the build needs
# from Debian's packages when it is missing.
#
#   tools/make_release.sh [DIST_DIR]     (default: dist/ in the tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$root/dist}
build=$root/build-release

. "$root/tools/packages.sh"
need_build_tools
need dpkg-shlibdeps dpkg-dev
install_needed

epoch=$("$root/tools/source_epoch.sh" "$root")
export SOURCE_DATE_EPOCH=$epoch
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBAUDLIFT_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
version=$(sed -n 's/^CPACK_PACKAGE_VERSION "\(.*\)"$/\1/p; s/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' \
  "$build/CPackConfig.cmake")

rm -rf "$dist" "$build/packages"
mkdir -p "$dist"
cpack -G "DEB;TGZ" --config "$build/CPackConfig.cmake" -B "$build/packages" >"$build/cpack.log" 2>&1 ||
  { cat "$build/cpack.log" >&2; exit 1; }
cp "$build"/packages/*.deb "$build"/packages/*.tar.gz "$dist/"
for form in LZH HDM FDI D88 IMG; do
  cp "$build/BAUDLIFT.$form" "$dist/"
done

# A folder packed the same way every time: names sorted, one owner, the
# release's time stamp, no gzip time.
pack_folder() {  # folder, top name, out
  tar -C "$(dirname "$1")" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
    --transform "s|^$(basename "$1")|$2|" -cf - "$(basename "$1")" | gzip -9 -n >"$3"
}
if [ -d "$build/web" ]; then
  pack_folder "$build/web" "baudlift-$version-web" "$dist/baudlift-$version-web.tar.gz"
  cp "$build/baudlift.html" "$dist/baudlift-$version.html"
fi
windows=$(find "$build" -name "baudlift-$version-win64.zip" -print -quit)
if [ -n "$windows" ]; then
  cp "$windows" "$dist/"
fi

(cd "$dist" && LC_ALL=C ls | grep -v '^SHA256SUMS$' | xargs sha256sum >SHA256SUMS)
echo "release $version in $dist (stamps from $(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S') UTC):"
(cd "$dist" && LC_ALL=C ls -l | grep -v '^total')
