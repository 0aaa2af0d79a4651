#!/usr/bin/env bash
# Makes a release in dist/: the Debian package, the tarball (the tree for
# /usr/local), BAUDLIFT.LZH, the floppy images BAUDLIFT.HDM, .FDI, .D88 and
# .IMG, the browser page as a tarball when the build makes one (build/web)
# and beside it the page in one file (baudlift-VERSION.html),
# the Windows ZIP when the build makes it, and SHA256SUMS over them all.
# Every time stamp comes from SOURCE_DATE_EPOCH, else from the last commit,
# every mode is 0755 or 0644 whatever the umask, every archive lists its
# members sorted by name, owned by root, and no path of the build is left in
# any file, so two runs of one commit give the same bytes wherever the tree
# lies and on any file system. Installs what the build needs from Debian's
# packages when it is missing.
#
# DIST_DIR must be missing, empty, or hold only an earlier release: files
# that bear the names a release writes (of any version), each as its
# SHA256SUMS says. Anything else there is someone's (another file, a
# subfolder, a link, a sums line naming a path), and the command refuses
# with one line and exit code 73, touching nothing. An earlier release's
# files go when the new one comes, whatever its version.
#
#   tools/make_release.sh [DIST_DIR]     (default: dist/ in the tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$root/dist}
build=$root/build-release
readonly cannot_create=73

# The names of the files a release writes, of any version; SHA256SUMS
# lists them all.
version_form='[0-9]+(\.[0-9]+)*'
release_file="(BAUDLIFT\.(LZH|HDM|FDI|D88|IMG)|baudlift_${version_form}_[a-z0-9]+\.deb|\
baudlift-${version_form}-(Linux\.tar\.gz|web\.tar\.gz|win64\.zip)|baudlift-${version_form}\.html)"

# True when the folder is empty or holds only the files of an earlier
# release, none a link, each listed by name in its SHA256SUMS and as that
# says.
only_an_earlier_release() {
  local folder=$1 name listed
  [ -z "$(ls -A "$folder")" ] && return 0
  [ -f "$folder/SHA256SUMS" ] && [ ! -L "$folder/SHA256SUMS" ] || return 1
  ! grep -qvE "^[0-9a-f]{64}  $release_file\$" "$folder/SHA256SUMS" || return 1
  listed=$(cut -c67- "$folder/SHA256SUMS")
  while IFS= read -r -d '' name; do
    name=${name#./}
    [ "$name" = SHA256SUMS ] && continue
    [ -f "$folder/$name" ] && [ ! -L "$folder/$name" ] || return 1
    grep -qxF -- "$name" <<<"$listed" || return 1
  done < <(cd "$folder" && find . -mindepth 1 -print0)
  (cd "$folder" && sha256sum --quiet --strict -c SHA256SUMS >/dev/null 2>&1)
}
# Refuses, with one line and exit code 73, a folder that is not missing,
# empty or an earlier release.
refuse_unless_ours() {
  if [ -e "$dist" ] || [ -L "$dist" ]; then
    if [ ! -d "$dist" ] || [ -L "$dist" ] || ! only_an_earlier_release "$dist"; then
      echo "make_release.sh: $dist holds files that are not an earlier release's; give an empty or a new folder" >&2
      exit $cannot_create
    fi
  fi
}
refuse_unless_ours
# What the release makes is readable by all and written by its owner, and
# nothing takes its mode from the caller's umask.
umask 022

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

rm -rf "$build/packages"
cpack -G "DEB;TGZ" --config "$build/CPackConfig.cmake" -B "$build/packages" >"$build/cpack.log" 2>&1 ||
  { cat "$build/cpack.log" >&2; exit 1; }

# A tree given the release's modes and stamp: folders and programs 0755,
# every other file 0644.
settle_tree() {  # folder
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -perm /111 -exec chmod 0755 {} +
  find "$1" -type f ! -perm /111 -exec chmod 0644 {} +
  find "$1" -exec touch -h -d "@$epoch" {} +
}
# A folder packed the same way every time: names sorted, owned by root, the
# release's modes and time stamp, no gzip time.
pack_folder() {  # folder, top name, out
  settle_tree "$1"
  tar -C "$(dirname "$1")" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
    --transform "s|^$(basename "$1")|$2|" -cf - "$(basename "$1")" | gzip -9 -n >"$3"
}
# CPack lists the members of its packages in the order the file system
# gives them: the tarball is packed again from its tree, the .deb made again
# by dpkg-deb, which sorts them and owns them to root.
repack="$build/repack"
rm -rf "$repack"
mkdir -p "$repack/deb" "$repack/tgz" "$repack/out"
deb=$(cd "$build/packages" && ls *.deb)
tarball=$(cd "$build/packages" && ls *.tar.gz)
dpkg-deb -R "$build/packages/$deb" "$repack/deb/tree"
# CPack's md5sums and installed size follow the file system too (its order,
# its folders' sizes): made again from the files, in name order and by
# their bytes.
(cd "$repack/deb/tree" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
installed=$(find "$repack/deb/tree/usr" -type f -printf '%s\n' | awk '{ s += $1 } END { print int((s + 1023) / 1024) }')
sed -i "s/^Installed-Size: .*/Installed-Size: $installed/" "$repack/deb/tree/DEBIAN/control"
settle_tree "$repack/deb/tree"
dpkg-deb --root-owner-group -Zgzip -z9 --build "$repack/deb/tree" "$repack/out/$deb" >/dev/null
tar -C "$repack/tgz" -xzf "$build/packages/$tarball"
top=$(ls "$repack/tgz")
pack_folder "$repack/tgz/$top" "$top" "$repack/out/$tarball"
cp "$build/BAUDLIFT".{LZH,HDM,FDI,D88,IMG} "$repack/out/"
if [ -d "$build/web" ]; then
  cp -r "$build/web" "$repack/web"
  pack_folder "$repack/web" "baudlift-$version-web" "$repack/out/baudlift-$version-web.tar.gz"
  cp "$build/baudlift.html" "$repack/out/baudlift-$version.html"
fi
windows=$(find "$build" -name "baudlift-$version-win64.zip" -print -quit)
if [ -n "$windows" ]; then
  cp "$windows" "$repack/out/"
fi
chmod 0644 "$repack/out"/*

for name in "$repack/out"/*; do
  [[ $(basename "$name") =~ ^$release_file$ ]] ||
    { echo "make_release.sh: $(basename "$name") is not a name a release writes" >&2; exit 1; }
done

# Only now is the folder changed, when it is still what it was: an earlier
# release's files go, the new ones come.
refuse_unless_ours
mkdir -p "$dist"
if [ -f "$dist/SHA256SUMS" ]; then
  (cd "$dist" && cut -c67- SHA256SUMS | while IFS= read -r name; do rm -f -- "$name"; done && rm -f SHA256SUMS)
fi
cp "$repack/out"/* "$dist/"

(cd "$dist" && LC_ALL=C ls | grep -v '^SHA256SUMS$' | xargs sha256sum >SHA256SUMS)
echo "release $version in $dist (stamps from $(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S') UTC):"
(cd "$dist" && LC_ALL=C ls -l | grep -v '^total')
