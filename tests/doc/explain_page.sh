#!/bin/sh
# Checks the manual page avx2check-explain(1): groff and mandoc render it
# without a single warning, it has the sections a manual page has, its title
# line names the project's version, and its list of the requirements, like
# doc/library.md's, names them all in the order of the probe's one table of
# them (as NAMES_PRINTER prints it).
#
#   explain_page.sh PAGE LIBRARY_MD VERSION NAMES_PRINTER
# Exits 77 when groff or mandoc is missing.
set -u
page=$1
library=$2
version=$3
printer=$4
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
# shellcheck source=SCRIPTDIR/lib/page_form.sh
. "$(dirname "$0")/lib/page_form.sh"
require_tools groff:groff-base mandoc:mandoc

check_page_form "$page" "$version"

# The fixed order, the probe's table's.
order=$("$printer" | cut -f 1 | paste -sd ' ' -) && [ -n "$order" ] || fail "$printer prints no names"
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
