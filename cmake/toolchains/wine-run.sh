#!/bin/sh
# Runs a Windows program under Wine with Wine's own messages silenced, in the
# Wine prefix PREFIX: the toolchain file gives each build its own, in the
# build folder, so no other user or build shares it (~/.wine is never
# touched). The prefix is made once, under a lock beside it, before the
# first program runs, and one wineserver serves every run.
#
#   wine-run.sh PREFIX PROGRAM [ARGUMENT...]
#   wine-run.sh PREFIX --hold | --release
#
# A test suite holds one server for all its runs: --hold makes the prefix and
# starts Wine's services under a server that stays up until --release ends
# it (the suite's windows.wine_up and windows.wine_down tests).
set -eu
if [ $# -lt 2 ]; then
  echo "usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...] | wine-run.sh PREFIX --hold | --release" >&2
  exit 2
fi
case $1 in
  /*) WINEPREFIX=$1 ;;
  *) WINEPREFIX=$(pwd)/$1 ;;
esac
shift
wine=$(command -v wine || command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null || true)
if [ -z "$wine" ]; then
  echo "wine-run.sh: Wine is not installed (Debian: wine64)" >&2
  exit 127
fi
WINEDEBUG=-all
# No offers to install .NET or a browser engine (mscoree, mshtml), and no
# debugger: Wine starts winedbg on a program that crashes, which writes its
# dump into the program's standard output and may keep a pipe there open
# after the program is gone. Without it a crash is a plain non-zero exit.
WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
HOME=${HOME:-$(dirname "$WINEPREFIX")}  # Wine wants one, and CI may not set it
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES HOME
mkdir -p "$WINEPREFIX"

# Wine maps parts of a Windows process at fixed addresses, the shared user
# data page at 0x7ffe0000 first, and now and then the kernel's address-space
# randomisation has put something in the way: the program never starts
# ("failed to map the shared user data", status c0000018, silenced with the
# rest of Wine's messages), and the run fails within a few hundredths of a
# second with no output. Under ctest -j8 about one run in 1,700 did, enough
# to fail one suite run in several. Every Wine process starts without that
# randomisation (setarch -R; its children inherit it), so the layout is the
# same each time. The Windows program's own ASLR is the PE flags' to show.
if command -v setarch >/dev/null; then
  fixed_layout="setarch $(uname -m) -R"
else
  fixed_layout=
fi

wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
case $1 in
  --hold)
    # A server started on demand (below) quits a while after its last
    # program, and a program starting just then loses its connection: the
    # held one (wineserver -p, no delay given) has no such limit. A server
    # already up, started on demand by a run before the suite's (the listing
    # of the unit tests), is ended first: every run after this one meets the
    # held server, and a prefix and services that are complete.
    (
      flock 9
      "$wineserver" -k >/dev/null 2>&1 </dev/null 9>&- || true
      "$wineserver" -w >/dev/null 2>&1 </dev/null 9>&- || true
      "$wineserver" -p >/dev/null 2>&1 </dev/null 9>&-
      $fixed_layout "$wine" wineboot >/dev/null 2>&1 </dev/null 9>&-
    ) 9>"$WINEPREFIX.lock"
    exit
    ;;
  --release)
    (
      flock 9
      "$wineserver" -k >/dev/null 2>&1 </dev/null 9>&- || true
      "$wineserver" -w >/dev/null 2>&1 </dev/null 9>&-
    ) 9>"$WINEPREFIX.lock"
    exit
    ;;
esac

# A wineserver started on demand quits 3 seconds after its last program, and a
# program starting just then loses its connection ("wine client error ...
# Connection reset by peer"). So one server is kept up until a minute after
# the last run. Whoever starts it (wineserver -p answers 0; 2 when one is
# already up) also starts Wine's own services, making the prefix if need be,
# from a process of its own: they live as long as the server, and must not
# hold the caller's output open that long, nor the lock (9>&-). The others
# wait on the lock.
(
  flock 9
  if "$wineserver" -p60 >/dev/null 2>&1 </dev/null 9>&-; then
    $fixed_layout "$wine" wineboot >/dev/null 2>&1 </dev/null 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"

exec $fixed_layout "$wine" "$@"
