#!/bin/sh
# Checks the manual page avx2check(1): groff and mandoc render it without a
# single warning, it has the sections a manual page has, and it says what
# README.md says, word for word, where both say it: the two output lines,
# the CPUID leaves and XCR0 asked, the feature list, the exit status and the
# launcher script.
#
#   man_page.sh PAGE README
# Exits 77 when groff or mandoc is missing.
set -u
page=$1
readme=$2
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
for tool in groff mandoc; do
  command -v $tool >/dev/null || skip "$tool is not installed (Debian: groff-base, mandoc)"
done

groff -man -ww -z "$page" >"$tmp/groff" 2>&1 || fail_later "groff cannot render $page"
mandoc -Tlint -Wwarning "$page" >>"$tmp/groff" 2>&1
if [ -s "$tmp/groff" ]; then
  cat "$tmp/groff" >&2
  fail_later "groff or mandoc warns about $page"
fi

sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page" | tr '\n' ',')
echo "sections: $sections"
[ "$sections" = "NAME,SYNOPSIS,DESCRIPTION,OUTPUT,EXIT STATUS,EXAMPLES,SEE ALSO," ] ||
  fail_later "the sections are not NAME, SYNOPSIS, DESCRIPTION, OUTPUT, EXIT STATUS, EXAMPLES, SEE ALSO"

# Both as plain text on one line, runs of blanks made one: lines so long that
# groff neither breaks nor hyphenates them, and README's Markdown as it is.
groff -man -Tascii -rLL=10000n -P-cbou "$page" 2>/dev/null | tr -s ' \n' '  ' >"$tmp/page.txt"
tr -s ' \n' '  ' <"$readme" >"$tmp/readme.txt"
# The launcher script: README's sh block that runs avx2check.
awk '/^```/ { if (inside) { if (block ~ /\$\(avx2check\)/) print block; inside = 0; block = "" }
              else if ($0 == "```sh") inside = 1; next }
     inside { block = block $0 "\n" }' "$readme" | tr -s ' \n' '  ' >"$tmp/script.txt"

# What README says, found by these patterns, must be in the page as it is.
for pattern in \
  '\{"avx2_compatible":true\}' \
  '\{"avx2_compatible":false\}' \
  'the CPUID instruction \(leaves [^)]*\) and the operating system with XGETBV \(XCR0\)' \
  'the processor reports [^;]*;' \
  'the operating system has enabled XSAVE [^.]*\.' \
  'Exit status 0, always,[^.]*\. The answer is in the line, not the status\.'; do
  phrase=$(grep -oE "$pattern" "$tmp/readme.txt" | head -n 1)
  if [ -z "$phrase" ]; then
    fail_later "README.md no longer says /$pattern/"
  elif grep -qF -- "$phrase" "$tmp/page.txt"; then
    echo "in both: $phrase"
  else
    fail_later "README.md says \"$phrase\"; the manual page does not"
  fi
done
script=$(sed 's/ $//' "$tmp/script.txt")
if [ -z "$script" ]; then
  fail_later "README.md has no launcher script"
elif grep -qF -- "$script" "$tmp/page.txt"; then
  echo "in both: $script"
else
  fail_later "README.md's launcher script \"$script\" is not in the manual page's examples"
fi

exit $status
