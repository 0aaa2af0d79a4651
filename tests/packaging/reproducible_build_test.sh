#!/usr/bin/env bash
# Two builds of one source tree, in folders of different names and with one
# SOURCE_DATE_EPOCH, give byte-identical BAUDLIFT.EXE, guides, images and
# BAUDLIFT.LZH.
#
#   reproducible_build_test.sh SOURCE_DIR SCRATCH CXX_COMPILER
set -euo pipefail
source_dir=$1 scratch=$2 compiler=$3
readonly products=(BAUDLIFT.EXE BAUDLIFT.TXT BAUDLIFT.JPN BAUDLIFT.HDM BAUDLIFT.FDI BAUDLIFT.D88 BAUDLIFT.IMG
  BAUDLIFT.LZH)

rm -rf "$scratch"
mkdir -p "$scratch/one" "$scratch/the-other-tree"
# One snapshot of the sources, so that both builds see the same files.
for part in CMakeLists.txt README.md CHANGELOG.md LICENSE cmake docs src tools; do
  cp -r "$source_dir/$part" "$scratch/one/"
done
cp -r "$scratch/one/." "$scratch/the-other-tree/"

export SOURCE_DATE_EPOCH=1700000000
for tree in one the-other-tree; do
  cmake -S "$scratch/$tree" -B "$scratch/$tree/build-$tree" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
    -DBAUDLIFT_TESTS=OFF >"$scratch/$tree.log"
  cmake --build "$scratch/$tree/build-$tree" --target baudlift_disk_images baudlift_lzh >>"$scratch/$tree.log" ||
    { cat "$scratch/$tree.log"; exit 1; }
done

status=0
for product in "${products[@]}"; do
  first=$scratch/one/build-one/$product
  second=$scratch/the-other-tree/build-the-other-tree/$product
  if cmp "$first" "$second"; then
    echo "identical: $product $(stat -c %s "$first") bytes $(sha256sum <"$first" | cut -c1-16)"
  else
    status=1
  fi
done
exit $status
