#!/bin/sh
# Checks that doc/processors.md is what the suite's generator makes from the
# real processors' rows today: a row added, removed or changed without the
# table made again fails here, and so does a hand edit of the table.
#
#   processors.sh GENERATOR DOC BUILD
# GENERATOR is avx2check_processors_table, DOC the committed
# doc/processors.md, BUILD the build folder whose processors_doc target
# rewrites it.
set -u
generator=$1
doc=$2
build=$3
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

"$generator" "$tmp/processors.md" 2>"$tmp/err" || {
  cat "$tmp/err" >&2
  fail "the generator cannot make the table from the rows (above: the rows it names)"
}
[ -s "$tmp/err" ] && {
  cat "$tmp/err" >&2
  fail "the generator wrote to standard error"
}
[ -f "$doc" ] || fail "$doc does not exist; make it with: cmake --build '$build' --target processors_doc"
if ! diff -u "$doc" "$tmp/processors.md" >&2; then
  fail "$doc is out of step with the rows in tests/real_cpus/real_processors.hpp" \
    "(above: what the generator makes, as + lines); rewrite it with: cmake --build '$build' --target processors_doc"
fi
rows=$(markdown table "$doc" "" Processor Row Family Model Stepping Answer Missing | wc -l)
echo "$doc is what the generator makes from $rows rows"
