#!/usr/bin/env bash
# Makes the Debian package's changelog.gz from CHANGELOG.md (each
# "## VERSION (YYYY-MM-DD)" section an entry, each "- " item a "* " line)
# and its machine-readable copyright from LICENSE.
#
#   make_debian_docs.sh SOURCE_DIR VERSION MAINTAINER OUT_DIR
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: make_debian_docs.sh SOURCE_DIR VERSION MAINTAINER OUT_DIR" >&2
  exit 2
fi
source_dir=$1 version=$2 maintainer=$3 out=$4
mkdir -p "$out"

changelog=$(awk -v maintainer="$maintainer" '
  function close_entry() {
    if (entry == "") return
    if (item != "") print item
    cmd = "date -u -d " date " -R"
    cmd | getline stamp
    close(cmd)
    printf "\n -- %s  %s\n", maintainer, stamp
    entry = item = ""
  }
  /^## / {
    close_entry()
    if (!match($0, /^## [0-9.]+ \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)$/)) {
      print "make_debian_docs: a heading without VERSION (YYYY-MM-DD): " $0 > "/dev/stderr"
      exit 1
    }
    entry = $2
    date = substr($3, 2, 10)
    if (printed++) print ""
    printf "baudlift (%s) unstable; urgency=medium\n\n", entry
    next
  }
  entry == "" { next }
  /^- / { if (item != "") print item; item = "  * " substr($0, 3); next }
  /^  [^ ]/ { item = item "\n    " substr($0, 3); next }
  /^$/ { next }
  { print "make_debian_docs: a line that is no item: " $0 > "/dev/stderr"; exit 1 }
  END { close_entry() }
' "$source_dir/CHANGELOG.md")
latest=$(printf '%s\n' "$changelog" | sed -n '1s/^baudlift (\([^)]*\)).*/\1/p')
if [ "$latest" != "$version" ]; then
  echo "make_debian_docs: CHANGELOG.md begins with version '$latest', the program is $version" >&2
  exit 1
fi
printf '%s\n' "$changelog" | gzip -9 -n >"$out/changelog.gz"

{
  cat <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: baudlift
Upstream-Contact: $maintainer

Files: *
Copyright: $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
License: Expat
COPYRIGHT
  sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | sed 's/^$/./; s/^/ /'
} >"$out/copyright"
