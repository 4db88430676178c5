#!/bin/sh
# Runs a Windows program that crashes through the Wine runner, its standard
# output a pipe as a caller reading it would have it, and checks that the
# crash is a plain failure: a non-zero exit status, nothing on standard
# output, and the pipe closed within a bound. Wine's debugger, when it is
# let in, writes its dump into that pipe, exits 0, and may keep the pipe open
# after the program is gone.
#
#   crash_under_wine.sh TOOL CRASHING_PROGRAM RUNNER...
#
# TOOL is run first, with no bound: a first run may set up the Wine prefix,
# which takes a while.
#
# Exit status: 0 pass, 1 fail, 77 skipped (no timeout command).
set -u
tool=$1
program=$2
shift 2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools timeout:coreutils

quiet "$@" "$tool"

# The pipe's reader runs under the bound too, so a pipe held open ends the
# run as well.
bound=30
timeout -k 5 "$bound" sh -c '{ "$@" 2>"$0/err"; echo $? >"$0/status"; } | cat >"$0/out"' \
  "$tmp" "$@" "$program" </dev/null
[ $? -lt 124 ] || fail "the crashed program's run was still going after ${bound}s"
code=$(cat "$tmp/status" 2>/dev/null)
echo "exit status ${code:-none}; standard output: $(wc -c <"$tmp/out") bytes"
[ -n "$code" ] && [ "$code" != 0 ] || fail_later "the crash did not end in a non-zero exit status"
if [ -s "$tmp/out" ]; then
  head -c 2000 "$tmp/out" >&2
  echo >&2
  fail_later "the crash wrote to standard output"
fi
exit $status
