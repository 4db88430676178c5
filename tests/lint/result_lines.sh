#!/bin/sh
# Checks that every result line ctest prints for this build fits in 160
# columns. ctest pads every name with dots to the longest name's width and
# four more, so one long name widens every line. A result line is
#
#   "%W/%W Test %(W+1)s: " NAME " " DOTS "   Passed  " "%6.2f sec"
#
# where W is the number of digits of the number of tests (Passed, ***Failed
# and ***Skipped take the same width): 3W + 35 columns and the longest name.
#
#   result_lines.sh CTEST BUILD_DIR
set -u
ctest=$1
build=$2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

"$ctest" --test-dir "$build" -N >"$tmp/list" 2>&1 || {
  cat "$tmp/list" >&2
  fail "ctest -N cannot list the tests of $build"
}
sed -n 's/^ *Test *#[0-9]*: //p' "$tmp/list" >"$tmp/names"
[ -s "$tmp/names" ] || fail "ctest -N lists no test in $build"
awk -v limit=160 '
  { name[NR] = $0; if (length($0) > longest) longest = length($0) }
  END {
    width = 3 * length(NR "") + 35 + longest
    printf "%d tests, longest name %d characters: result lines of %d columns\n", NR, longest, width
    if (width <= limit) exit 0
    for (i = 1; i <= NR; i++)
      if (3 * length(NR "") + 35 + length(name[i]) > limit) print "too long: " name[i] > "/dev/stderr"
    exit 1
  }' "$tmp/names" || fail "result lines wider than 160 columns: shorten the names above"
