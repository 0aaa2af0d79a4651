#!/usr/bin/env bash
# The browser page's module within its sizes: raw and gzipped (gzip -9, as
# a static host serves it compressed).
#
#   check_web_size.sh MODULE MAX_BYTES MAX_GZIP_BYTES
set -euo pipefail
module=$1 most=$2 mostGzip=$3
size=$(stat -c %s "$module")
gzipped=$(gzip -9 -n -c "$module" | wc -c)
echo "$(basename "$module"): $size bytes (at most $most), gzipped $gzipped bytes (at most $mostGzip)"
[ "$size" -le "$most" ] && [ "$gzipped" -le "$mostGzip" ]
