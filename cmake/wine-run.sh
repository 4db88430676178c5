#!/bin/sh
# Runs a Windows program under Wine with Wine's own messages silenced, in a
# Wine prefix kept apart from the user's own (~/.wine is never touched).
# The prefix is made once, under a lock, before the first program runs.
set -eu
wine=$(command -v wine || command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null || true)
if [ -z "$wine" ]; then
  echo "wine-run.sh: Wine is not installed (Debian: wine64)" >&2
  exit 127
fi
WINEPREFIX=${AVX2CHECK_WINEPREFIX:-${TMPDIR:-/tmp}/avx2check-wine-$(id -u)}
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="  # no offers to install .NET or a browser engine
HOME=${HOME:-$(dirname "$WINEPREFIX")}  # Wine wants one, and CI may not set it
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES HOME
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot -i >/dev/null 2>&1 </dev/null || true
      wineserver -w 2>/dev/null || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
