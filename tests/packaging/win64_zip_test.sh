#!/usr/bin/env bash
# The Windows package: its entries, no two of them equal without regard to
# case, every one kept when the package is unpacked onto a FAT disk (which,
# as Windows does, keeps one file of a name whatever its case), its texts
# in CR LF, and its program run under the test run's wine session on a
# sample driver.
#   win64_zip_test.sh PREFIX ZIP MAKE_SAMPLE_DRIVER
set -euo pipefail
prefix=$1 zip=$2 make_sample=$3
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=UTC
work=$(mktemp -d "$(dirname "$prefix")/zip-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

unzip -q "$zip" -d "$work/unpacked"
listed=$(unzip -Z1 "$zip")
echo "entries:" $listed
expected="BAUDLIFT.D88 BAUDLIFT.FDI BAUDLIFT.HDM BAUDLIFT.IMG BAUDLIFT.LZH DOS/BAUDLIFT.EXE DOS/BAUDLIFT.JPN DOS/BAUDLIFT.TXT DOS/LICENSE LICENSE.TXT README.TXT baudlift.exe"
[ "$(echo $listed)" = "$expected" ] || fail "entries are not: $expected"
[ "$listed" = "$(echo "$listed" | LC_ALL=C sort)" ] || fail "entries not sorted"
twins=$(echo "$listed" | tr '[:lower:]' '[:upper:]' | sort | uniq -d)
[ -z "$twins" ] || fail "names equal without regard to case: $twins"
for text in README.TXT LICENSE.TXT DOS/BAUDLIFT.TXT DOS/BAUDLIFT.JPN DOS/LICENSE; do
  file=$work/unpacked/$text
  [ "$(tr -cd '\n' <"$file" | wc -c)" = "$(grep -c $'\r$' "$file")" ] || fail "$text has a line without CR LF"
done
grep -q "baudlift.exe" "$work/unpacked/README.TXT" || fail "README.TXT does not name baudlift.exe"
# The guides name the LICENSE beside them.
grep -q "LICENSE" "$work/unpacked/DOS/BAUDLIFT.TXT" || fail "DOS/BAUDLIFT.TXT names no LICENSE"
cmp "$work/unpacked/DOS/LICENSE" "$work/unpacked/LICENSE.TXT" || fail "DOS/LICENSE is not the licence"
grep -q "^## \|tools/run_tests" "$work/unpacked/README.TXT" && fail "README.TXT is the developers' README"

# Onto a FAT disk with mtools, a clash of names skipped rather than asked
# about, and back: every file there, with its bytes.
mkfs.fat -C "$work/fat.img" 16384 >/dev/null
(cd "$work/unpacked" && mcopy -s -D s -i "$work/fat.img" ./* ::/)
mkdir "$work/back"
mcopy -s -n -i "$work/fat.img" '::/*' "$work/back/"
diff -r "$work/unpacked" "$work/back" || fail "the package lost files on a FAT disk"
echo "on a FAT disk: $(find "$work/back" -type f | wc -l) files, every one kept"

mkdir "$work/folder"
cd "$work/folder"
"$make_sample" COMM.DRV
version=$(wine "$work/unpacked/baudlift.exe" --version </dev/null | tr -d '\r')
[ "$version" = $'baudlift 1.11\nCopyright (c) the BAUDLIFT authors. MIT licence: see LICENSE.' ] ||
  fail "--version: $version"
wine "$work/unpacked/baudlift.exe" --help </dev/null >"$work/help"
[ "$(tr -cd '\n' <"$work/help" | wc -c)" = "$(grep -c $'\r$' "$work/help")" ] || fail "--help has a line without CR LF"
wine "$work/unpacked/baudlift.exe" /N </dev/null >"$work/transcript" || fail "/N ended with $?"
grep -q "Congratulation" "$work/transcript" || fail "no congratulation: $(cat "$work/transcript")"
[ -f BAUDLIFT.DRV ] || fail "no BAUDLIFT.DRV"
echo "the package's program patched a driver into BAUDLIFT.DRV ($(stat -c %s BAUDLIFT.DRV) bytes)"
