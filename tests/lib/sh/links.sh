# shellcheck shell=sh
# Sourced by the test scripts, after common.sh and markdown.sh: check_links FILE.md checks
# that every relative link in a Markdown file resolves beside it, as a reader
# who opens the file where it was installed or unpacked follows it, and that
# a #fragment into a Markdown file, this one (#...) or another, names one of
# its headings as GitHub renders their anchors (tests/lib/bin/markdown.py's
# anchors). Links with a scheme (https:, mailto:) are not followed. Code
# holds no links. A file without a single relative link fails too: the pattern would
# have stopped finding them, unless the caller says it may have none.

# relative_links FILE.md: writes the relative link targets in FILE.md, one a
# line, #fragment and all, to $tmp/links.relative; fails the test when the
# reader cannot read them.
# shellcheck disable=SC2154 # tmp: from common.sh
relative_links() {
  markdown links "$1" >"$tmp/links.all" || fail "the Markdown reader cannot read the links of $1"
  grep -Ev '^$|^[A-Za-z][A-Za-z0-9+.-]*:' "$tmp/links.all" >"$tmp/links.relative" || true  # none: grep fails
}

check_links() {  # fails the test unless every relative link in FILE.md resolves: check_links FILE [may-have-none]
  relative_links "$1"
  [ -s "$tmp/links.relative" ] || [ -n "${2:-}" ] || fail "no relative link found in $1"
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
    else
      markdown anchors "$target" >"$tmp/links.anchors" ||
        fail "the Markdown reader cannot read the headings of $target"
      if grep -qxF -- "${link#*#}" "$tmp/links.anchors"; then
        echo "  $link: resolves, to a heading"
      else
        dead="$dead $link"
      fi
    fi
  done <"$tmp/links.relative"
  [ -z "$dead" ] || fail "$1 links to what is not beside it, or to no heading of it:$dead"
}
