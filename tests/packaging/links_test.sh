#!/usr/bin/env bash
# Every link and picture of the README and of the Markdown files under docs/
# that names a file of the tree leads to one, taken from the folder of the
# file that names it, as a reader's browser takes it.
#
#   links_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
status=0
checked=0
for page in "$source_dir/README.md" "$source_dir"/docs/*.md; do
  folder=$(dirname "$page")
  while IFS= read -r target; do
    target=${target%%#*}
    [ -n "$target" ] || continue
    checked=$((checked + 1))
    [ -e "$folder/$target" ] || { echo "FAIL: ${page#"$source_dir"/} links to $target, which is not there"; status=1; }
  done < <(grep -oE '\]\([^)]+\)|src="[^"]+"' "$page" | sed -E 's/^\]\(//; s/\)$//; s/^src="//; s/"$//' |
    grep -vE '^[a-z]+:|^#' || true)
done
echo "$checked links to files of the tree checked"
exit $status
