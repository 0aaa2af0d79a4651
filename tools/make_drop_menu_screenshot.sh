#!/usr/bin/env bash
# Makes docs/drop-menu.png: the Linux program given a disk image alone, as
# a drop gives it, at a terminal: what it found, its menu, P pressed and the
# run that follows, drawn by chromium as a terminal shows it. The image is
# a 1.44 MB floppy holding the sample driver in \WINDOWS\SYSTEM. Needs a
# build: the baudlift and make_sample_driver of BAUDLIFT_BUILD_DIR, build/
# (tools/run_sample.sh) or build-tests/ (tools/run_tests.sh); and mtools,
# chromium and script (bsdutils).
#   tools/make_drop_menu_screenshot.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=
for folder in ${BAUDLIFT_BUILD_DIR:+"$BAUDLIFT_BUILD_DIR"} "$root/build" "$root/build-tests"; do
  if [ -x "$folder/baudlift" ] && [ -x "$folder/make_sample_driver" ]; then
    build=$folder
    break
  fi
done
if [ -z "$build" ]; then
  echo "make_drop_menu_screenshot: no build; run tools/run_sample.sh or tools/run_tests.sh first" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/make_sample_driver" "$work/COMM.DRV"
mformat -C -f 1440 -i "$work/WIN31.IMG" ::
mmd -i "$work/WIN31.IMG" ::/WINDOWS ::/WINDOWS/SYSTEM
mcopy -m -i "$work/WIN31.IMG" "$work/COMM.DRV" ::/WINDOWS/SYSTEM/
# The key comes once the menu waits for it.
(sleep 2 && printf p) | (cd "$work" && script -qfec "env LANG=C.UTF-8 TZ=UTC '$build/baudlift' WIN31.IMG" /dev/null) |
  tr -d '\r' | expand >"$work/screen.txt"
grep -q "Congratulation" "$work/screen.txt" || { cat "$work/screen.txt" >&2; exit 1; }

lines=$(($(wc -l <"$work/screen.txt") + 2))
{
  echo '<!DOCTYPE html><meta charset="utf-8"><style>'
  echo 'body { margin: 0; background: #101010; }'
  echo 'pre { margin: 0; padding: 12px 16px; color: #d8d8d8; font: 16px/20px "DejaVu Sans Mono", monospace; }'
  echo '</style><pre>'
  echo '$ baudlift WIN31.IMG'
  sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g' "$work/screen.txt"
  echo '</pre>'
} >"$work/screen.html"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=$((80 * 10 + 32)),$((lines * 20 + 24)) \
  --screenshot="$work/drop-menu.png" "file://$work/screen.html" >/dev/null 2>&1
mkdir -p "$root/docs"
cp "$work/drop-menu.png" "$root/docs/drop-menu.png"
echo "docs/drop-menu.png written"
