#!/bin/sh
# The one wineserver that every test of this build that runs Wine shares,
# as a CTest fixture. "up" (windows.wine_up, before the first of them) has
# the runner make this build's Wine prefix and hold a server, and checks
# that the prefix lies in the build folder, at BUILD_DIR/wine, where
# doc/testing.md says (no other user or build shares it), and that its
# server is up. "down" (windows.wine_down, after the last) has the runner
# end it, and checks that no server is left.
#
# Whether a server is up is read from the processes, never asked of
# wineserver: wineserver -p would start one where none is up, and that
# server would stay. A wineserver works in a folder named for its prefix's
# device and inode, server-DEV-INODE (in hexadecimal); the servers up for a
# prefix are the wineserver processes working there. Before it looks, "up"
# checks that looking starts nothing, on a prefix no server has.
#
#   wine_server.sh up|down BUILD_DIR RUNNER...
#
# Exit status: 0 pass, 1 fail, 77 skipped (no Wine; the tests that run it
# then fail or skip on their own).
set -u
action=$1
build=$2
shift 2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
prefix=$build/wine
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

servers() {  # the process ids of the wineservers up for prefix $1, one a line; starts nothing
  folder=server-$(stat -L -c '%d %i' "$1" | { read -r device inode && printf '%x-%x' "$device" "$inode"; })
  for process in /proc/[0-9]*; do
    case $(cat "$process/comm" 2>/dev/null) in
      wineserver*) [ "$(basename "$(readlink "$process/cwd" 2>/dev/null)")" = "$folder" ] && echo "${process#/proc/}" ;;
    esac
  done
  return 0
}

case $action in
  up)
    "$@" --hold >"$tmp/log" 2>&1 </dev/null
    case $? in
      0) ;;
      127) not_installed Wine:wine64 ;;
      *)
        cat "$tmp/log" >&2
        fail "the runner could not make the prefix and hold a server"
        ;;
    esac
    [ -f "$prefix/system.reg" ] || fail "no Wine prefix at $prefix, in the build folder"
    echo "Wine prefix: $prefix"
    [ -x "$wineserver" ] || fail "no wineserver beside Wine (Debian: wine64)"
    # Looking twice at a prefix with no server finds none either time: the
    # first look started none.
    mkdir "$tmp/no-server"
    cleanup="WINEPREFIX=$tmp/no-server $wineserver -k 2>/dev/null"
    [ -z "$(servers "$tmp/no-server")" ] || fail "a wineserver is up for $tmp/no-server, a folder just made"
    [ -z "$(servers "$tmp/no-server")" ] ||
      fail "looking for a wineserver started one: for $tmp/no-server, where none was up"
    pids=$(servers "$prefix")
    [ -n "$pids" ] || fail "no wineserver is up for $prefix after the runner's --hold"
    echo "its wineserver is up: process $(echo $pids)"
    ;;
  down)
    require_tools "$wineserver:wine64"
    quiet "$@" --release </dev/null
    # The server ends its process just after wineserver -w returns: given a
    # few seconds to go.
    tries=0
    while pids=$(servers "$prefix") && [ -n "$pids" ] && [ $tries -lt 50 ]; do
      tries=$((tries + 1))
      sleep 0.1
    done
    [ -z "$pids" ] || fail "a wineserver for $prefix was still up after the runner's --release: process $(echo $pids)"
    echo "no wineserver is left for $prefix"
    ;;
  *) fail "unknown action $action" ;;
esac
exit 0
