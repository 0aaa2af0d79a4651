#!/usr/bin/env bash
# The guide tool and the guides it set. The tool refuses what a DOS screen
# cannot show: a line over 78 columns (a full-width character counting as
# two), a character outside ASCII in the English guide, one Shift_JIS
# cannot carry in the Japanese one. Both built guides have CR LF lines and
# give the version, how to page them, the history (the Japanese one every
# version of the changelog) and the licence; the Windows README.TXT names
# every disk image of the README's table.
#
#   guide_test.sh MAKE_GUIDE SOURCE_DIR BUILD_DIR SCRATCH
set -euo pipefail
make_guide=$1 source_dir=$2 build=$3 scratch=$4
rm -rf "$scratch" && mkdir -p "$scratch"
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# encoding, template line, whether the tool takes it
full=$(printf '全%.0s' $(seq 39))
cases=(
  "ascii|$(printf 'x%.0s' $(seq 78))|yes"
  "ascii|$(printf 'x%.0s' $(seq 79))|no"
  "ascii|caf$(printf '\xc3\xa9')|no"
  "shift_jis|$full|yes"
  "shift_jis|${full}x|no"
  "shift_jis|${full}全|no"
  "shift_jis|ｶﾅ and \\WINDOWS\\SYSTEM|yes"
  "shift_jis|$(printf '\xf0\x9f\x98\x80')|no"
  "shift_jis|$(printf '\xe2\x91\xa0')|no"
)
for case in "${cases[@]}"; do
  IFS='|' read -r encoding line takes <<<"$case"
  printf '%s\n' "$line" >"$scratch/template"
  if "$make_guide" "$encoding" "$scratch/template" "$source_dir/README.md" "$source_dir/CHANGELOG.md" \
    "$source_dir/LICENSE" "$scratch/out" 2>"$scratch/error"; then
    [ "$takes" = yes ] || fail "$encoding took: $line"
  else
    [ "$takes" = no ] || fail "$encoding refused: $line ($(cat "$scratch/error"))"
    [ ! -e "$scratch/out" ] || fail "$encoding left a guide after refusing: $line"
  fi
done

version=$(sed -n 's/^## \([0-9.]*\) .*/\1/p' "$source_dir/CHANGELOG.md" | head -n 1)
for guide in BAUDLIFT.TXT BAUDLIFT.JPN; do
  file=$build/$guide
  [ "$(tr -d '\r' <"$file" | wc -l)" -eq "$(grep -c $'\r$' "$file")" ] || fail "$guide has a line without CR LF"
  # The paging line, the version, the history's newest heading, the licence.
  for text in "MORE < $guide" " $version" "$version (" "Permission is hereby granted" \
    "Copyright (c) 2026 the BAUDLIFT authors"; do
    grep -qF -- "$text" "$file" || fail "$guide lacks \"$text\""
  done
done
# The Japanese guide's history is written in Japanese beside the changelog:
# it has every version the changelog has.
while read -r heading; do
  iconv -f SHIFT_JIS -t UTF-8 "$build/BAUDLIFT.JPN" | grep -qxF "$heading"$'\r' ||
    fail "BAUDLIFT.JPN's history lacks \"$heading\""
done < <(sed -n 's/^## \([0-9.]* (.*)\)$/\1/p' "$source_dir/CHANGELOG.md")
# The Windows package's README lists every disk image of the README's table.
if [ -f "$build/README.windows.txt" ]; then
  for name in $(sed -n "/^## An emulator's disk/,/^## /p" "$source_dir/README.md" | grep '^| ' |
    grep -o '`\.[A-Z0-9]*`' | tr -d '`'); do
    grep -qF -- "$name" "$build/README.windows.txt" || fail "the Windows README.TXT lacks $name"
  done
fi
# The same facts in both: the numbers of two or more digits (sizes, speeds,
# times, versions, exit codes) and the program's texts in double quotes.
facts() {  # guide as UTF-8 on standard input
  local text
  text=$(tr '\r\n' '  ' | tr -s ' ')
  grep -o '[0-9][0-9.:]*[0-9]' <<<"$text" | sort -u
  grep -o '"[^"]*"' <<<"$text" | sort -u
}
facts <"$build/BAUDLIFT.TXT" >"$scratch/facts-english.txt"
iconv -f SHIFT_JIS -t UTF-8 "$build/BAUDLIFT.JPN" | facts >"$scratch/facts-japanese.txt"
diff "$scratch/facts-english.txt" "$scratch/facts-japanese.txt" ||
  fail "the guides differ in the numbers or program texts above (< English, > Japanese)"

[ $status -ne 0 ] || echo "ok: the guide tool's checks and both guides"
exit $status
