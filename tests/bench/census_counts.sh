#!/bin/sh
# bench/census_counts.sh's exit status follows its targets and its counts:
# on two small fleets (100 and 1,000 hosts), with every bound scaled to a
# hundredth, which no run meets, it must say which targets are not met and
# exit non-zero; with every bound a thousand times its own it must find the
# mix's counts, say every target is met and exit 0. No time is asserted.
#
#   census_counts.sh SOURCE_DIR
set -u
src=$1
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools /usr/bin/time:time

bench() {  # bench FACTOR: the benchmark's log in $tmp/bench-FACTOR.log, its status in $bench_status
  sh "$src/bench/census_counts.sh" --hosts 100,1000 --scale-targets "$1" >"$tmp/bench-$1.log" 2>&1
  bench_status=$?
  echo "bench/census_counts.sh --scale-targets $1: exit status $bench_status"
  grep -E ': (met|NOT met)$' "$tmp/bench-$1.log" | sed 's/^/  /'
  ! grep -q "NOT the mix's" "$tmp/bench-$1.log" || {
    cat "$tmp/bench-$1.log" >&2
    fail "avx2check-census-counts does not give the counts of the benchmark's fleets"
  }
}

bench 0.01
[ "$bench_status" != 0 ] || fail "bench/census_counts.sh exited 0 with its targets not met (every bound a hundredth)"
grep -q ': NOT met$' "$tmp/bench-0.01.log" || {
  cat "$tmp/bench-0.01.log" >&2
  fail "bench/census_counts.sh failed, but reports no target as not met"
}
bench 1000
if [ "$bench_status" != 0 ] || grep -q 'NOT' "$tmp/bench-1000.log"; then
  cat "$tmp/bench-1000.log" >&2
  fail "bench/census_counts.sh exited $bench_status with every bound a thousand times its own"
fi
echo "the exit status follows the targets, and the counts are the mix's"
