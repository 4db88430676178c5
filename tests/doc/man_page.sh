#!/bin/sh
# Checks the manual page avx2check(1): groff and mandoc render it without a
# single warning, it has the sections a manual page has, its title line
# names the project's version, and it says what README.md says, word for
# word, where both say it: the two output lines and their line end, that
# nothing goes to standard error, that nothing is read, the CPUID leaves and
# XCR0 asked, the feature list, the exit status (its EXIT STATUS section
# says that and nothing more) and the launcher script.
#
#   man_page.sh PAGE README VERSION
# Exits 77 when groff or mandoc is missing.
set -u
page=$1
readme=$2
version=$3
# shellcheck source=SCRIPTDIR/../lib/sh/common.sh
. "$(dirname "$0")/../lib/sh/common.sh"
# shellcheck source=SCRIPTDIR/../lib/sh/markdown.sh
. "$(dirname "$0")/../lib/sh/markdown.sh"
# shellcheck source=SCRIPTDIR/page_form.sh
. "$(dirname "$0")/page_form.sh"
require_tools groff:groff-base mandoc:mandoc

check_page_form "$page" "$version"

# Both as plain text on one line, runs of blanks made one: lines so long that
# groff neither breaks nor hyphenates them, and README's Markdown as it is.
groff -man -Tascii -rLL=10000n -P-cbou "$page" 2>/dev/null | tr -s ' \n' '  ' >"$tmp/page.txt"
tr -s ' \n' '  ' <"$readme" >"$tmp/readme.txt"
# The launcher script: README's sh block that runs avx2check.
markdown fence "$readme" "" sh '\$\(avx2check\)' | tr -s ' \n' '  ' >"$tmp/script.txt"

# What README says, found by these patterns, must be in the page as it is.
exit_pattern='Exit status 0, always,[^.]*\. The answer is in the line, not the status\.'
for pattern in \
  '\{"avx2_compatible":true\}' \
  '\{"avx2_compatible":false\}' \
  'followed by a line end \([^)]*\)\.' \
  'Nothing[^.]* standard error[^.]*\.' \
  'No arguments[^.]* are read\. Any arguments[^.]*\.' \
  'the CPUID instruction \(leaves [^)]*\) and the operating system with XGETBV \(XCR0\)' \
  'the processor reports [^;]*;' \
  'the operating system has enabled XSAVE [^.]*\.' \
  "$exit_pattern"; do
  phrase=$(grep -oE "$pattern" "$tmp/readme.txt" | head -n 1)
  if [ -z "$phrase" ]; then
    fail_later "README.md no longer says /$pattern/"
  elif grep -qF -- "$phrase" "$tmp/page.txt"; then
    echo "in both: $phrase"
  else
    fail_later "README.md says \"$phrase\"; the manual page does not"
  fi
done
# The EXIT STATUS section says what README.md says of the exit status, and
# nothing else.
exit_status=$(grep -oE "$exit_pattern" "$tmp/readme.txt" | head -n 1)
section=$(groff -man -Tascii -rLL=10000n -P-cbou "$page" 2>/dev/null |
  awk '/^[^ ]/ { inside = ($0 == "EXIT STATUS"); next } inside' | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
echo "EXIT STATUS: $section"
[ -n "$exit_status" ] && [ "$section" = "$exit_status" ] ||
  fail_later "the EXIT STATUS section does not say exactly what README.md says: \"$exit_status\""

script=$(sed 's/ $//' "$tmp/script.txt")
if [ -z "$script" ]; then
  fail_later "README.md has no launcher script"
elif grep -qF -- "$script" "$tmp/page.txt"; then
  echo "in both: $script"
else
  fail_later "README.md's launcher script \"$script\" is not in the manual page's examples"
fi

exit $status
