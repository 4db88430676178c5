#!/bin/sh
# bench/run.sh's exit status follows its targets. The benchmark runs
# briefly (no peers, a few cycles) from a copy of the sources, so that its
# builds land in the copy: once with every bound scaled to a hundredth
# (--scale-targets 0.01), which no build meets (the instruction count
# alone, which callgrind gives exactly, is far above it), where it must say
# which targets are not met and exit non-zero; then with every bound a
# thousand times its own, which every build meets, where it must say so and
# exit 0. No time is asserted: only the status and the verdict lines.
#
#   targets.sh SOURCE_DIR
set -u
src=$1
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools valgrind:valgrind /usr/bin/time:time 'musl-gcc:musl-tools musl-dev' python3:python3

copy=$tmp/sources
copy_sources "$src" "$copy"

# bench FACTOR: runs the benchmark with its bounds scaled by FACTOR; its
# output is in $tmp/bench-FACTOR.log, and its status in $bench_status.
bench() {
  sh "$copy/bench/run.sh" --no-peers --cycles 20 --scale-targets "$1" >"$tmp/bench-$1.log" 2>&1
  bench_status=$?
  echo "bench/run.sh --scale-targets $1: exit status $bench_status"
  grep -E ': (met|NOT met)$|^targets NOT met' "$tmp/bench-$1.log" | sed 's/^/  /'
  grep -q ': met$\|: NOT met$' "$tmp/bench-$1.log" || {
    cat "$tmp/bench-$1.log" >&2
    fail "bench/run.sh --scale-targets $1 judged no target"
  }
}

bench 0.01
if [ "$bench_status" = 0 ]; then
  fail "bench/run.sh exited 0 with targets not met (every bound a hundredth of its own)"
fi
grep -q ': NOT met$' "$tmp/bench-0.01.log" || fail "bench/run.sh failed, but reports no target as not met"

bench 1000
if [ "$bench_status" != 0 ]; then
  cat "$tmp/bench-1000.log" >&2
  fail "bench/run.sh exited $bench_status with every bound a thousand times its own"
fi
! grep -q 'NOT met' "$tmp/bench-1000.log" || fail "bench/run.sh reports a target not met with every bound a thousand times its own"
echo "the exit status follows the targets"
