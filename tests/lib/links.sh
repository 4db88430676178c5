# shellcheck shell=sh
# Sourced by the test scripts, after common.sh: check_links FILE.md checks
# that every relative link in a Markdown file resolves beside it, as a reader
# who opens the file where it was installed or unpacked follows it. Links
# with a scheme (https:, mailto:) and links within the page (#...) are not
# followed; a link's own #fragment is dropped. Fenced code blocks hold no
# links. A file without a single relative link fails too: the pattern would
# have stopped finding them, unless the caller says it may have none.

relative_links() {  # prints the relative link targets in FILE.md, one a line
  awk '/^```/ { code = !code; next }
       code { next }
       /^ *\[[^]]+\]:[ \t]/ { sub(/^ *\[[^]]+\]:[ \t]+/, ""); print; next }
       { line = $0
         while (match(line, /\]\([^)]*\)/)) {
           print substr(line, RSTART + 2, RLENGTH - 3)
           line = substr(line, RSTART + RLENGTH)
         } }' "$1" |
    sed 's/^<\([^>]*\)>.*/\1/; t bare; s/[ \t].*//; :bare
         s/#.*//' |
    grep -Ev '^$|^[A-Za-z][A-Za-z0-9+.-]*:' || true
}

check_links() {  # fails the test unless every relative link in FILE.md resolves: check_links FILE [may-have-none]
  links=$(relative_links "$1")
  [ -n "$links" ] || [ -n "${2:-}" ] || fail "no relative link found in $1"
  dead=
  while read -r link; do
    [ -n "$link" ] || continue
    if [ -e "$(dirname "$1")/$link" ]; then
      echo "  $link: resolves"
    else
      dead="$dead $link"
    fi
  done <<EOF
$links
EOF
  [ -z "$dead" ] || fail "$1 links to what is not beside it:$dead"
}
