#!/bin/sh
# Checks the documents' lists of the required features against the suite's
# table of them (tests/lib/cpp/required_features.hpp, as TABLE_PRINTER prints
# it): README.md's part requirements and the manual page's "What it checks"
# (the features the processor reports, one list; the OS's OSXSAVE and XCR0's
# SSE and AVX state, one sentence) and doc/library.md's table of the bits
# behind the verdict (its part verdict-bits), each bit where the table
# places it. A feature left out of a document, or one a document adds,
# fails here and is named, and so does a list of what the processor
# reports out of the table's order (doc.requirement_names holds that table
# to the probe's).
#
#   features.sh TABLE_PRINTER README PAGE LIBRARY_MD
# Exits 77 when groff, which renders PAGE, is missing.
set -u
printer=$1
readme=$2
page=$3
library=$4
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools groff:groff-base

"$printer" >"$tmp/table" || fail "$printer cannot print the table of required features"
[ -s "$tmp/table" ] || fail "$printer prints no required features"
tab=$(printf '\t')
# WHERE BIT NAME of every feature, and the names the processor reports.
cut -f 1-3 "$tmp/table" | sort >"$tmp/bits"
awk -F "$tab" '$4 == "processor" { print $3 }' "$tmp/table" >"$tmp/processor-in-order"
sort "$tmp/processor-in-order" >"$tmp/processor"
echo "the required features (tests/lib/cpp/required_features.hpp):"
sed 's/^/  /' "$tmp/table"

# The bit of the feature named $2 that the OS sets, or the processor's bit
# ($1 = os or processor), as "NAME (WHERE bit BIT)".
feature() {
  awk -F "$tab" -v by="$1" -v name="$2" '$4 == by && $3 == name { printf "%s (%s bit %s)\n", $3, $1, $2 }' "$tmp/table"
}

# check_words DOC TEXT: TEXT is DOC as one line. Its list of what the
# processor reports names each of the processor's features and no other, and
# its sentence on the OS names OSXSAVE and XCR0's components.
check_words() {
  list=$(grep -oE 'the processor reports [^;]*;' "$2" | head -n 1)
  if [ -z "$list" ]; then
    fail_later "$1 no longer says \"the processor reports ...;\", its list of the required features"
  else
    echo "$1: $list"
    echo "$list" | sed 's/^the processor reports //; s/;$//; s/,* and /, /' | tr ',' '\n' |
      sed 's/^ *//; s/ *$//' >"$tmp/listed-in-order"
    sort "$tmp/listed-in-order" >"$tmp/listed"
    # In the table's order, which every list of missing requirements keeps.
    if cmp -s "$tmp/processor" "$tmp/listed" && ! cmp -s "$tmp/processor-in-order" "$tmp/listed-in-order"; then
      fail_later "$1 lists what the processor reports out of the table's order: $(paste -sd ' ' "$tmp/processor-in-order")"
    fi
    for name in $(comm -23 "$tmp/processor" "$tmp/listed"); do
      fail_later "$1 leaves $(feature processor "$name") out of what the processor reports"
    done
    for name in $(comm -13 "$tmp/processor" "$tmp/listed"); do
      fail_later "$1 lists $name among what the processor reports, which is no required feature of it"
    done
  fi
  os=$(grep -oE 'the operating system has enabled XSAVE[^.]*\.' "$2" | head -n 1)
  if [ -z "$os" ]; then
    fail_later "$1 no longer says \"the operating system has enabled XSAVE ...\", what the OS must do"
    return
  fi
  echo "$1: $os"
  for name in $(awk -F "$tab" '$4 == "os" { print $3 }' "$tmp/table"); do
    echo "$os" | grep -qw -- "$name" || fail_later "$1 leaves $(feature os "$name") out of what the OS must do"
  done
}

markdown part "$readme" requirements >"$tmp/requirements" || exit 1
tr -s ' \n' '  ' <"$tmp/requirements" >"$tmp/readme.txt"
check_words README.md "$tmp/readme.txt"
groff -man -Tascii -rLL=10000n -P-cbou "$page" 2>/dev/null | tr -s ' \n' '  ' >"$tmp/page.txt"
check_words "the manual page" "$tmp/page.txt"

# doc/library.md's table: | CPUID leaf 1, ECX | 0 SSE3, 9 SSSE3, ... | and
# | XCR0 (XGETBV, ECX = 0) | 1 SSE (XMM) state, ... |, as WHERE BIT NAME.
markdown table "$library" verdict-bits where bits | awk -F "$tab" -v tab="$tab" '
  {
    where = $1
    if (where ~ /^XCR0/) where = "XCR0"
    else { sub(/^CPUID leaf /, "CPUID.", where); sub(/, /, ":", where) }
    n = split($2, bits, ",")
    for (i = 1; i <= n; i++) {
      split(bits[i], words, " ")
      print where tab words[1] tab words[2]
    }
  }' | sort >"$tmp/library"
if [ ! -s "$tmp/library" ]; then
  fail_later "$library has no table under \"## The bits behind the verdict\""
else
  echo "doc/library.md's table: $(tr '\t\n' ' ;' <"$tmp/library")"
  comm -23 "$tmp/bits" "$tmp/library" | while IFS=$tab read -r where bit name; do
    echo "doc/library.md leaves $name ($where bit $bit) out of its table of the bits behind the verdict"
  done >"$tmp/missing"
  comm -13 "$tmp/bits" "$tmp/library" | while IFS=$tab read -r where bit name; do
    echo "doc/library.md lists $where bit $bit $name, which is no required feature's bit"
  done >>"$tmp/missing"
  while read -r line; do fail_later "$line"; done <"$tmp/missing"
fi
exit $status
