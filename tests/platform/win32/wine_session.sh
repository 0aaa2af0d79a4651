#!/usr/bin/env bash
# One headless wine session for the Windows tests of a test run:
#   wine_session.sh start PREFIX        a fresh prefix, its server kept running
#   wine_session.sh stop PREFIX         the server ended, the prefix (some
#                                       600 MB) removed
#   wine_session.sh run PREFIX PROGRAM [ARGUMENT...]
#                                       PROGRAM run under wine in a fresh empty
#                                       folder beside the prefix, standard input
#                                       from /dev/null
set -euo pipefail
action=$1 prefix=$2
shift 2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=UTC
case $action in
  start)
    wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
    mkdir -p "$prefix"
    # The server first, kept between the runs, then the prefix made in it;
    # the processes they leave behind hold none of the test's streams.
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot -i </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
    ;;
  run)
    work=$(mktemp -d "$(dirname "$prefix")/run-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    cd "$work"
    wine "$@" </dev/null
    ;;
  *)
    echo "usage: $0 start|stop|run PREFIX [PROGRAM ARGUMENT...]" >&2
    exit 2
    ;;
esac
