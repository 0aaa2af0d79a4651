#!/usr/bin/env bash
# Releases made by tools/make_release.sh:
# - into a folder that is not an earlier release it refuses, with one line
#   and exit code 73, and leaves it and what lies beside it as they were:
#   someone's files, a file in place of the folder, someone's file with its
#   own SHA256SUMS, sums that name a file outside (../ or a whole path), a
#   release's file or its SHA256SUMS that is a link, a subfolder (listed or
#   not), a file the sums leave out, a file that differs from its sum;
# - into a folder that holds an earlier release of another version it
#   writes the release, and none of the earlier files is left there or in
#   the new SHA256SUMS;
# - two releases of one commit, from trees at different paths, one on the
#   disk under umask 022 and one on tmpfs under umask 077, with no
#   SOURCE_DATE_EPOCH set, hold the same files with the same bytes, and
#   lintian finds nothing to say of either .deb;
# - made again into the folder of the first, it replaces that release.
# Each tree is a snapshot of the sources committed at the source's last
# commit date, as a clone of that commit would be.
#
#   release_test.sh SOURCE_DIR SCRATCH
set -euo pipefail
source_dir=$1 scratch=$2
unset SOURCE_DATE_EPOCH
fail() { echo "FAIL: $*"; exit 1; }

# A tmpfs for the second tree, where there is one.
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && [ -w /dev/shm ]; then
  memory_tree=$(mktemp -d /dev/shm/baudlift-release-XXXXXX)
else
  echo "no writable tmpfs at /dev/shm: the second release is made on the disk too"
  memory_tree=$(mktemp -d "$scratch-memory-XXXXXX")
fi
trap 'rm -rf "$memory_tree"' EXIT
rm -rf "$scratch"
mkdir -p "$scratch/one"
one_tree=$scratch/one two_tree=$memory_tree/another-path/two
mkdir -p "$two_tree"
date=$(git -C "$source_dir" log -1 --format=%cI 2>/dev/null || date -u -r "$source_dir/README.md" -Iseconds)
for tree in "$one_tree" "$two_tree"; do
  (cd "$source_dir" && git ls-files -co --exclude-standard -z | xargs -0 tar -cf - --no-recursion) |
    tar -C "$tree" -xf -
  (cd "$tree" && git init -q && git add -A &&
    GIT_AUTHOR_DATE=$date GIT_COMMITTER_DATE=$date git -c user.name=release-test -c user.email=test@localhost \
      commit -qm snapshot)
done

# SHA256SUMS over the files (and links) in a folder and below.
sums_again() { (cd "$1" && find . ! -type d ! -name 'SHA256SUMS*' -printf '%P\0' | LC_ALL=C sort -z | xargs -0 sha256sum >SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS); }
# Files that bear a release's names, of VERSION, and their SHA256SUMS.
fake_release() {  # folder, version
  mkdir -p "$1"
  local name
  for name in "baudlift_$2_amd64.deb" "baudlift-$2-Linux.tar.gz" BAUDLIFT.LZH BAUDLIFT.HDM BAUDLIFT.FDI \
    BAUDLIFT.D88 BAUDLIFT.IMG "baudlift-$2-web.tar.gz" "baudlift-$2.html" "baudlift-$2-win64.zip"; do
    echo "release $2: $name" >"$1/$name"
  done
  sums_again "$1"
}

# Folders that are not an earlier release, each beside a file of its
# owner's (precious.txt), which no case may touch either.
cases=$scratch/cases
mkdir -p "$cases"
echo "my precious notes" >"$cases/precious.txt"
mkdir -p "$cases/theirs/photos"
echo "my notes" >"$cases/theirs/notes.txt"
echo "a photo" >"$cases/theirs/photos/one.jpg"
mkdir -p "$cases/their-image"
echo "an image of theirs" >"$cases/their-image/other-1.0.iso"
(cd "$cases/their-image" && sha256sum other-1.0.iso >SHA256SUMS)
fake_release "$cases/parent-named" 1.0
(cd "$cases" && sha256sum precious.txt | sed 's|  |  ../|' >>parent-named/SHA256SUMS)
fake_release "$cases/path-named" 1.0
sha256sum "$cases/precious.txt" >>"$cases/path-named/SHA256SUMS"
fake_release "$cases/linked" 1.0
ln -sf ../precious.txt "$cases/linked/BAUDLIFT.LZH"
sums_again "$cases/linked"
fake_release "$cases/sums-linked" 1.0
mv "$cases/sums-linked/SHA256SUMS" "$cases/their-sums.txt"
ln -s ../their-sums.txt "$cases/sums-linked/SHA256SUMS"
fake_release "$cases/subfolder" 1.0
mkdir -p "$cases/subfolder/web"
echo "<html>" >"$cases/subfolder/web/index.html"
sums_again "$cases/subfolder"
fake_release "$cases/empty-subfolder" 1.0
mkdir -p "$cases/empty-subfolder/old"
fake_release "$cases/unlisted" 1.0
echo "someone's" >"$cases/unlisted/baudlift-0.9.html"
fake_release "$cases/changed" 1.0
echo "changed since" >>"$cases/changed/BAUDLIFT.HDM"
listing() {
  (cd "$1" && find . -printf '%p %y %s %m %T@ %l\n' | LC_ALL=C sort && find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}
for folder in theirs theirs/notes.txt their-image parent-named path-named linked sums-linked subfolder \
  empty-subfolder unlisted changed; do
  before=$(listing "$cases")
  status=0
  "$one_tree/tools/make_release.sh" "$cases/$folder" >"$scratch/refusal.out" 2>"$scratch/refusal.err" || status=$?
  [ "$status" -eq 73 ] || fail "make_release.sh into $folder ended with $status, not 73"
  [ "$(wc -l <"$scratch/refusal.err")" -eq 1 ] && [ ! -s "$scratch/refusal.out" ] ||
    fail "not one line on standard error: $(cat "$scratch/refusal.out" "$scratch/refusal.err")"
  [ "$before" = "$(listing "$cases")" ] || fail "make_release.sh into $folder changed $cases"
  echo "$folder: refused, exit 73, nothing touched: $(cat "$scratch/refusal.err")"
done

(umask 022 && "$one_tree/tools/make_release.sh" >"$scratch/one.log" 2>&1) || { cat "$scratch/one.log"; exit 1; }
# The second release goes where an earlier release of another version
# lies: its files must go.
one=$one_tree/dist two=$two_tree/dist
fake_release "$two" 1.0
(umask 077 && "$two_tree/tools/make_release.sh" "$two" >"$scratch/two.log" 2>&1) || { cat "$scratch/two.log"; exit 1; }
left=$(cd "$two" && { ls; cut -c67- SHA256SUMS; } | grep -F -e _1.0_ -e -1.0- -e -1.0. || true)
[ -z "$left" ] || fail "the earlier release's files are left in $two or its SHA256SUMS: $left"
! grep -lF "release 1.0: " "$two"/* || fail "a file of the earlier release is left in $two"
(cd "$one" && ls) >"$scratch/files-one.txt"
(cd "$two" && ls) >"$scratch/files-two.txt"
diff "$scratch/files-one.txt" "$scratch/files-two.txt" || fail "the releases hold other files"
status=0
while read -r name; do
  if cmp "$one/$name" "$two/$name"; then
    echo "identical: $name $(stat -c '%s bytes %a' "$one/$name") $(sha256sum <"$one/$name" | cut -c1-16)"
  else
    status=1
  fi
done <"$scratch/files-one.txt"
for form in baudlift_ BAUDLIFT.LZH BAUDLIFT.HDM BAUDLIFT.FDI BAUDLIFT.D88 BAUDLIFT.IMG SHA256SUMS; do
  grep -q "^$form" "$scratch/files-one.txt" || { echo "FAIL: no $form in the release"; status=1; }
done
[ "$(stat -c %a "$two"/* | sort -u)" = 644 ] || { echo "FAIL: modes under umask 077: $(stat -c '%n %a' "$two"/*)"; status=1; }

# The packages' members: sorted, owned by root, 0755 and 0644 only.
for deb in "$one"/*.deb "$two"/*.deb; do
  members=$(dpkg-deb --fsys-tarfile "$deb" | tar -tvf -)
  names=$(echo "$members" | awk '{print $6}')
  [ "$names" = "$(echo "$names" | LC_ALL=C sort)" ] || { echo "FAIL: $deb: members not sorted"; status=1; }
  odd=$(echo "$members" | awk '$2 != "root/root" || ($1 != "drwxr-xr-x" && $1 != "-rwxr-xr-x" && $1 != "-rw-r--r--")')
  [ -z "$odd" ] || { echo "FAIL: $deb: $odd"; status=1; }
  lintian --no-cfg "$deb" >"$scratch/lintian.txt" 2>&1 || true
  counted=$(grep -cE '^[EW]: ' "$scratch/lintian.txt" || true)
  echo "lintian on $deb: $counted errors and warnings"
  [ "$counted" -eq 0 ] || { cat "$scratch/lintian.txt"; status=1; }
done
tarball=$(ls "$two"/baudlift-*-Linux.tar.gz)
odd=$(tar -tvzf "$tarball" | awk '$2 != "0/0" || ($1 != "drwxr-xr-x" && $1 != "-rwxr-xr-x" && $1 != "-rw-r--r--")')
[ -z "$odd" ] || { echo "FAIL: $tarball: $odd"; status=1; }

# Made again where the first release lies: it is replaced.
(umask 022 && "$one_tree/tools/make_release.sh" >"$scratch/again.log" 2>&1) || { cat "$scratch/again.log"; exit 1; }
cmp "$one/SHA256SUMS" "$two/SHA256SUMS" || { echo "FAIL: the release made again differs"; status=1; }
echo "made again into its own folder: the same SHA256SUMS"
exit $status
