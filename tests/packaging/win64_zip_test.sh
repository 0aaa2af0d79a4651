#!/usr/bin/env bash
# The Windows package: its entries, its texts in CR LF, and its program run
# under the test run's wine session on a sample driver.
#   win64_zip_test.sh PREFIX ZIP MAKE_SAMPLE_DRIVER
set -euo pipefail
prefix=$1 zip=$2 make_sample=$3
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=UTC
work=$(mktemp -d "$(dirname "$prefix")/zip-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

unzip -q "$zip" -d "$work/unpacked"
names=$(cd "$work/unpacked" && ls | LC_ALL=C sort | tr '\n' ' ')
echo "entries: $names"
for name in baudlift.exe BAUDLIFT.TXT README.TXT; do
  [ -f "$work/unpacked/$name" ] || fail "no $name"
done
listed=$(unzip -Z1 "$zip" | tr '\n' ' ')
[ "$listed" = "$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')" ] || fail "entries not sorted: $listed"
for text in "$work"/unpacked/*.TXT; do
  [ "$(tr -cd '\n' <"$text" | wc -c)" = "$(grep -c $'\r$' "$text")" ] || fail "$(basename "$text") has a line without CR LF"
done

mkdir "$work/folder"
cd "$work/folder"
"$make_sample" COMM.DRV
[ "$(wine "$work/unpacked/baudlift.exe" --version </dev/null)" = "baudlift 1.11" ] || fail "--version"
wine "$work/unpacked/baudlift.exe" /N </dev/null >"$work/transcript" || fail "/N ended with $?"
grep -q "Congratulation" "$work/transcript" || fail "no congratulation: $(cat "$work/transcript")"
[ -f BAUDLIFT.DRV ] || fail "no BAUDLIFT.DRV"
echo "the package's program patched a driver into BAUDLIFT.DRV ($(stat -c %s BAUDLIFT.DRV) bytes)"
