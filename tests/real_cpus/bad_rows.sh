#!/bin/sh
# The processor table's generator on the cases of bad_rows.hpp: the good
# case must write its table; each bad one must exit non-zero, write nothing,
# and say on standard error what is wrong, naming the row.
#
#   bad_rows.sh GENERATOR
# GENERATOR is avx2check_bad_rows.
set -u
generator=$1
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

"$generator" good "$tmp/good.md" 2>"$tmp/err" || {
  cat "$tmp/err" >&2
  fail "the generator refuses the fixture's good case, so its bad ones prove nothing"
}
grep -q '`Fixture_Haswell`' "$tmp/good.md" || fail "the good case's table has no row Fixture_Haswell"

# CASE WHAT THE GENERATOR MUST SAY
while read -r case said; do
  if "$generator" "$case" "$tmp/$case.md" >"$tmp/out" 2>"$tmp/err"; then
    fail_later "$case: the generator wrote a table"
  else
    grep -qF -e "$said" "$tmp/err" || {
      cat "$tmp/err" >&2
      fail_later "$case: the generator stopped, but did not say: $said"
    }
    [ ! -e "$tmp/$case.md" ] || fail_later "$case: the generator stopped, but wrote $case.md"
  fi
  echo "$case: $(head -n 1 "$tmp/err")"
done <<ROWS
verdict      Fixture_Haswell_top_bit_limit: the decision answers false but the table of required bits finds nothing missing
list         Fixture_Haswell_listed_gap: the row lists AVX2 as missing but the table of required bits finds nothing
leaf1_eax    Fixture_Haswell_other_stepping: leaf 1 EAX is not the signature in the dump's name
claim_no_row Fixture_Missing: no such row, named by "A row that is not there answers true."
claim_stale  a sentence no longer holds, as Fixture_Haswell no longer answers false
ROWS
exit $status
