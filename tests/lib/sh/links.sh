# shellcheck shell=sh
# Sourced by the test scripts, after common.sh: check_links FILE.md checks
# that every relative link in a Markdown file resolves beside it, as a reader
# who opens the file where it was installed or unpacked follows it, and that
# a #fragment into a Markdown file, this one (#...) or another, names one of
# its headings as GitHub renders their anchors (anchors below). Links with a
# scheme (https:, mailto:) are not followed. Fenced code blocks hold no
# links. A file without a single relative link fails too: the pattern would
# have stopped finding them, unless the caller says it may have none.

relative_links() {  # prints the relative link targets in FILE.md, one a line, #fragment and all
  awk '/^```/ { code = !code; next }
       code { next }
       /^ *\[[^]]+\]:[ \t]/ { sub(/^ *\[[^]]+\]:[ \t]+/, ""); print; next }
       { line = $0
         while (match(line, /\]\([^)]*\)/)) {
           print substr(line, RSTART + 2, RLENGTH - 3)
           line = substr(line, RSTART + RLENGTH)
         } }' "$1" |
    sed 's/^<\([^>]*\)>.*/\1/; t bare; s/[ \t].*//; :bare' |
    grep -Ev '^$|^[A-Za-z][A-Za-z0-9+.-]*:' || true
}

# anchors FILE.md: the anchor of each heading (# to ######, outside fenced
# code), as GitHub makes them: the heading's text without its Markdown (a
# link's text kept, backticks and emphasis gone), in lower case, every
# character but letters, digits, spaces, hyphens and underscores dropped,
# spaces made hyphens; a text met before gets -1, then -2, and so on.
anchors() {
  awk '/^```/ { code = !code; next }
       code || !/^##?#?#?#?#?[ \t]/ { next }
       { text = $0
         sub(/^#+[ \t]+/, "", text); sub(/[ \t]+#+[ \t]*$/, "", text); sub(/[ \t]+$/, "", text)
         while (match(text, /\[[^]]*\]\([^)]*\)/)) {
           link = substr(text, RSTART, RLENGTH); sub(/\]\(.*/, "", link); sub(/^\[/, "", link)
           text = substr(text, 1, RSTART - 1) link substr(text, RSTART + RLENGTH)
         }
         text = tolower(text)
         gsub(/[^a-z0-9 _-]/, "", text)
         gsub(/ /, "-", text)
         anchor = text
         if (text in seen) anchor = text "-" seen[text]
         seen[text]++
         print anchor }' "$1"
}

check_links() {  # fails the test unless every relative link in FILE.md resolves: check_links FILE [may-have-none]
  links=$(relative_links "$1")
  [ -n "$links" ] || [ -n "${2:-}" ] || fail "no relative link found in $1"
  dead=
  while read -r link; do
    [ -n "$link" ] || continue
    path=${link%%#*}
    target=$(dirname "$1")/$path
    [ -n "$path" ] || target=$1
    if [ ! -e "$target" ]; then
      dead="$dead $link"
    elif [ "$path" = "$link" ] || [ "${target%.md}" = "$target" ]; then
      echo "  $link: resolves"
    elif anchors "$target" | grep -qxF -- "${link#*#}"; then
      echo "  $link: resolves, to a heading"
    else
      dead="$dead $link"
    fi
  done <<EOF
$links
EOF
  [ -z "$dead" ] || fail "$1 links to what is not beside it, or to no heading of it:$dead"
}
