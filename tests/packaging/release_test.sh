#!/usr/bin/env bash
# Releases made by tools/make_release.sh:
# - into a folder that holds someone's files it refuses, with one line and
#   exit code 73, and leaves them as they were;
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

# Someone's folder, and a file where the folder should be.
theirs=$scratch/theirs
mkdir -p "$theirs/photos"
echo "my notes" >"$theirs/notes.txt"
echo "a photo" >"$theirs/photos/one.jpg"
listing() { (cd "$1" && find . -printf '%p %s %m\n' | sort && find . -type f -exec sha256sum {} + | sort); }
for folder in "$theirs" "$theirs/notes.txt"; do
  before=$(listing "$theirs")
  status=0
  "$one_tree/tools/make_release.sh" "$folder" >"$scratch/refusal.out" 2>"$scratch/refusal.err" || status=$?
  [ "$status" -eq 73 ] || fail "make_release.sh into $folder ended with $status, not 73"
  [ "$(wc -l <"$scratch/refusal.err")" -eq 1 ] && [ ! -s "$scratch/refusal.out" ] ||
    fail "not one line on standard error: $(cat "$scratch/refusal.out" "$scratch/refusal.err")"
  [ "$before" = "$(listing "$theirs")" ] || fail "make_release.sh changed $theirs"
  echo "refused, exit 73, nothing touched: $(cat "$scratch/refusal.err")"
done

(umask 022 && "$one_tree/tools/make_release.sh" >"$scratch/one.log" 2>&1) || { cat "$scratch/one.log"; exit 1; }
(umask 077 && "$two_tree/tools/make_release.sh" >"$scratch/two.log" 2>&1) || { cat "$scratch/two.log"; exit 1; }

one=$one_tree/dist two=$two_tree/dist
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
