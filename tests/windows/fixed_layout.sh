#!/bin/sh
# A Windows program that the runner starts runs without address-space
# randomisation, as the runner says it must (cmake/toolchains/wine-run.sh:
# with it, now and then something lay where Wine maps the shared user data,
# and the program never started). The kernel shows it in the process's
# personality: ADDR_NO_RANDOMIZE, 0x0040000, in /proc/PID/personality. The
# program is Wine's cmd, waiting at pause on a pipe for as long as the test
# keeps it open; the runner and what it runs exec one another, so it keeps
# the runner's process id.
#
#   fixed_layout.sh RUNNER...
#
# Exit status: 0 pass, 1 fail.
set -u
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
mkfifo "$tmp/keys" || fail "cannot make a pipe in $tmp"
"$@" cmd /c pause <"$tmp/keys" >"$tmp/out" 2>&1 &
pid=$!
exec 3>"$tmp/keys"
ended() {  # ends the program: a key for pause, the pipe closed
  echo >&3
  exec 3>&-
  wait "$pid"
}
cleanup="kill $pid 2>/dev/null"

# The runner is a shell script until it has started Wine's loader.
tries=0
until case $(readlink "/proc/$pid/exe" 2>/dev/null) in */wine*) true ;; *) false ;; esac; do
  [ -d "/proc/$pid" ] || {
    cat "$tmp/out" >&2
    fail "the runner ended before Wine ran cmd"
  }
  tries=$((tries + 1))
  [ $tries -lt 600 ] || fail "the runner had not started Wine's loader after a minute"
  sleep 0.1
done
personality=$(cat "/proc/$pid/personality") || fail "cannot read /proc/$pid/personality"
echo "$(readlink "/proc/$pid/exe") (process $pid): personality $personality"
ended
if [ $((0x$personality & 0x0040000)) = 0 ]; then
  fail "a Windows program the runner starts has address-space randomisation on (personality $personality, no ADDR_NO_RANDOMIZE 0x0040000)"
fi
echo "no address-space randomisation (ADDR_NO_RANDOMIZE)"
