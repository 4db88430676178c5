#!/bin/sh
# avx2check's own objects are byte for byte those recorded in
# verdict_objects.txt for this preset and compiler: what the explaining
# tool and its library add must leave the tool that ships as it was.
#
#   verdict_objects.sh PRESET COMPILER OBJECT...
#
# OBJECT: paths, or CMake lists of them (a target's objects): the tool's
# objects and the probe library's; the probe's are
# compared where the table names them (the tool links no others:
# unit.VerdictAlone says so), and every object the table names must be given.
set -u
preset=$1
compiler=$2
shift 2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
table=$(dirname "$0")/verdict_objects.txt
printf '%s\n' "$@" | tr ';' '\n' >"$tmp/objects"

awk -v preset="$preset" '!/^#/ && $1 == preset' "$table" >"$tmp/rows"
[ -s "$tmp/rows" ] || fail "verdict_objects.txt records no objects for the preset $preset"
recorded_compiler=$(awk 'NR == 1 { print $2 }' "$tmp/rows")
[ "$recorded_compiler" = "$compiler" ] ||
  fail "the objects of $preset are recorded as $recorded_compiler built them, but this build's compiler is $compiler: record that compiler's (see verdict_objects.txt)"

while read -r _ _ name recorded; do
  found=$(while read -r object; do [ "$(basename "$object")" = "$name" ] && echo "$object"; done <"$tmp/objects")
  [ -n "$found" ] || {
    fail_later "no object $name among those given"
    continue
  }
  actual=$(sha256sum "$found" | cut -d ' ' -f 1)
  echo "$name: $actual"
  [ "$actual" = "$recorded" ] || fail_later "$name differs from what it was ($recorded): avx2check has changed"
done <"$tmp/rows"
exit $status
