#!/bin/sh
# The one wineserver that every test of this build that runs Wine shares,
# as a CTest fixture. "up" (windows.wine_up, before the first of them) has
# the runner make this build's Wine prefix and hold a server, and checks
# that the prefix lies in the build folder, at BUILD_DIR/wine, where
# doc/testing.md says (no other user or build shares it), and that its
# server is up. "down" (windows.wine_down, after the last) has the runner
# end it, and checks that no server is left.
#
#   wine_server.sh up|down BUILD_DIR RUNNER...
#
# Exit status: 0 pass, 1 fail, 77 skipped (no Wine; the tests that run it
# then fail or skip on their own).
set -u
action=$1
build=$2
shift 2
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
prefix=$build/wine
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

case $action in
  up)
    "$@" --hold >"$tmp/log" 2>&1 </dev/null
    case $? in
      0) ;;
      127) skip "Wine is not installed (Debian: wine64)" ;;
      *)
        cat "$tmp/log" >&2
        fail "the runner could not make the prefix and hold a server"
        ;;
    esac
    [ -f "$prefix/system.reg" ] || fail "no Wine prefix at $prefix, in the build folder"
    echo "Wine prefix: $prefix"
    [ -x "$wineserver" ] || fail "no wineserver beside Wine (Debian: wine64)"
    # wineserver -p answers 2 when a server for the prefix is up already.
    WINEPREFIX=$prefix "$wineserver" -p >/dev/null 2>&1 </dev/null
    [ $? = 2 ] || fail "no wineserver is up for $prefix after the runner's --hold"
    echo "its wineserver is up"
    ;;
  down)
    [ -x "$wineserver" ] || skip "Wine is not installed (Debian: wine64)"
    quiet "$@" --release </dev/null
    # wineserver -k answers 0 only when it found a server to end.
    if WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 </dev/null; then
      fail "a wineserver for $prefix was still up after the runner's --release"
    fi
    echo "no wineserver is left for $prefix"
    ;;
  *) fail "unknown action $action" ;;
esac
exit 0
