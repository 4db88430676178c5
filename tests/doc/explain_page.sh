#!/bin/sh
# Checks the manual page avx2check-explain(1): groff and mandoc render it
# without a single warning, it has the sections a manual page has, its title
# line names the project's version, and its list of the requirements, like
# doc/library.md's, names them all in their fixed order.
#
#   explain_page.sh PAGE LIBRARY_MD VERSION
# Exits 77 when groff or mandoc is missing.
set -u
page=$1
library=$2
version=$3
# shellcheck source=SCRIPTDIR/../lib/sh/common.sh
. "$(dirname "$0")/../lib/sh/common.sh"
# shellcheck source=SCRIPTDIR/page_form.sh
. "$(dirname "$0")/page_form.sh"
require_tools groff:groff-base mandoc:mandoc

check_page_form "$page" "$version"

# The fixed order, as the library gives it.
order='AVX AVX2 BMI1 BMI2 F16C FMA LZCNT MOVBE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2 POPCNT XSAVE OSXSAVE XCR0.SSE XCR0.AVX'
# names DOCUMENT TEXT: the names after "always in this order" up to the
# sentence's end, one line, separated by spaces.
names() {
  grep -oE 'always (in|keeps) this order[^:]*: [^.]*(\.[0-9A-Z][^.]*)*\.' "$2" | head -n 1 |
    sed 's/^[^:]*: //; s/ for the CPUID bits//; s/ for CPUID bits//; s/ for the register state.*$//; s/ for the state.*$//' |
    tr -d '`' | sed 's/, then /, /; s/,* and /, /; s/\.$//' | tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep . | paste -sd ' ' -
}
groff -man -Tascii -rLL=10000n -P-cbou "$page" 2>/dev/null | tr -s ' \n' '  ' >"$tmp/page.txt"
tr -s ' \n' '  ' <"$library" >"$tmp/library.txt"
for document in page library; do
  listed=$(names "$document" "$tmp/$document.txt")
  echo "$document: $listed"
  [ "$listed" = "$order" ] || fail_later "the $document's list of requirements is not, in order: $order"
done
exit $status
