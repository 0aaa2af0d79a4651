#!/usr/bin/env bash
# Two releases of one commit, made by tools/make_release.sh in trees of
# different paths with no SOURCE_DATE_EPOCH set, hold the same files with
# the same bytes. Each tree is a snapshot of the sources committed at the
# source's last commit date, as a clone of that commit would be.
#
#   release_test.sh SOURCE_DIR SCRATCH
set -euo pipefail
source_dir=$1 scratch=$2
unset SOURCE_DATE_EPOCH
rm -rf "$scratch"
mkdir -p "$scratch/one" "$scratch/another-path/two"
date=$(git -C "$source_dir" log -1 --format=%cI 2>/dev/null || date -u -r "$source_dir/README.md" -Iseconds)
for tree in "$scratch/one" "$scratch/another-path/two"; do
  (cd "$source_dir" && git ls-files -co --exclude-standard -z | xargs -0 tar -cf - --no-recursion) |
    tar -C "$tree" -xf -
  (cd "$tree" && git init -q && git add -A &&
    GIT_AUTHOR_DATE=$date GIT_COMMITTER_DATE=$date git -c user.name=release-test -c user.email=test@localhost \
      commit -qm snapshot)
  "$tree/tools/make_release.sh" >"$tree.log" 2>&1 || { cat "$tree.log"; exit 1; }
done

one=$scratch/one/dist two=$scratch/another-path/two/dist
(cd "$one" && ls) >"$scratch/files-one.txt"
(cd "$two" && ls) >"$scratch/files-two.txt"
diff "$scratch/files-one.txt" "$scratch/files-two.txt" || { echo "FAIL: the releases hold other files"; exit 1; }
status=0
while read -r name; do
  if cmp "$one/$name" "$two/$name"; then
    echo "identical: $name $(stat -c %s "$one/$name") bytes $(sha256sum <"$one/$name" | cut -c1-16)"
  else
    status=1
  fi
done <"$scratch/files-one.txt"
for form in baudlift_ BAUDLIFT.LZH BAUDLIFT.HDM BAUDLIFT.FDI BAUDLIFT.D88 BAUDLIFT.IMG SHA256SUMS; do
  grep -q "^$form" "$scratch/files-one.txt" || { echo "FAIL: no $form in the release"; status=1; }
done
exit $status
