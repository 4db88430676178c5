#!/bin/sh
# Checks the manual page avx2check(1): groff and mandoc render it without a
# single warning, it has the sections a manual page has, its title line
# names the project's version, and it says what README.md says, word for
# word, where both say it: README's parts answer-true and answer-false (the
# two output lines), output-contract (their line end, that nothing goes to
# standard error, that nothing is read, the exit status, which its EXIT
# STATUS section says and nothing more), queries (the CPUID leaves and XCR0
# asked), requirements (the feature list) and launcher (the script).
#
#   man_page.sh PAGE README VERSION
# Exits 77 when groff or mandoc is missing.
set -u
page=$1
readme=$2
version=$3
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
# shellcheck source=SCRIPTDIR/lib/page_form.sh
. "$(dirname "$0")/lib/page_form.sh"
require_tools groff:groff-base mandoc:mandoc

check_page_form "$page" "$version"

# Both as plain text on one line, runs of blanks made one: lines so long that
# groff neither breaks nor hyphenates them, and README's parts as they are.
groff -man -Tascii -rLL=10000n -P-cbou "$page" 2>/dev/null | tr -s ' \n' '  ' >"$tmp/page.txt"
# The launcher script: README's part launcher.
markdown fence "$readme" launcher sh >"$tmp/script" || exit 1
tr -s ' \n' '  ' <"$tmp/script" >"$tmp/script.txt"

# What README's parts say, found there by these patterns, must be in the
# page as it is: PART PATTERN, a line each.
mkdir "$tmp/part" || exit 1
markdown part "$readme" answer-true >"$tmp/part/answer-true" || exit 1
markdown part "$readme" answer-false >"$tmp/part/answer-false" || exit 1
markdown part "$readme" output-contract >"$tmp/part/output-contract" || exit 1
markdown part "$readme" queries >"$tmp/part/queries" || exit 1
markdown part "$readme" requirements >"$tmp/part/requirements" || exit 1
exit_pattern='Exit status 0, always,[^.]*\. The answer is in the line, not the status\.'
exit_status=
while read -r name pattern; do
  tr -s ' \n' '  ' <"$tmp/part/$name" >"$tmp/readme.txt"
  phrase=$(grep -oE "$pattern" "$tmp/readme.txt" | head -n 1)
  if [ -z "$phrase" ]; then
    fail_later "README.md's part $name no longer says /$pattern/"
  elif grep -qF -- "$phrase" "$tmp/page.txt"; then
    echo "in both: $phrase"
  else
    fail_later "README.md says \"$phrase\" (its part $name); the manual page does not"
  fi
  [ "$pattern" != "$exit_pattern" ] || exit_status=$phrase
done <<EOF
answer-true \{"avx2_compatible":true\}
answer-false \{"avx2_compatible":false\}
output-contract followed by a line end \([^)]*\)\.
output-contract Nothing[^.]* standard error[^.]*\.
output-contract No arguments[^.]* are read\. Any arguments[^.]*\.
queries the CPUID instruction \(leaves [^)]*\) and the operating system with XGETBV \(XCR0\)
requirements the processor reports [^;]*;
requirements the operating system has enabled XSAVE [^.]*\.
output-contract $exit_pattern
EOF
# The EXIT STATUS section says what README.md says of the exit status, and
# nothing else.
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
