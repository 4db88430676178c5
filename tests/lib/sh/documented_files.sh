# shellcheck shell=sh
# Sourced, after common.sh, by the tests that hold a package to the list of
# its files in a document: a text block, "package:" lines, each followed by
# that package's files, which the test has read into $tmp/documented
# (markdown fence DOCUMENT PART text, tests/lib/sh/markdown.sh).
#
# documented_packages WHAT: prints the packages $tmp/documented names;
# fails if it names none (WHAT says which list it is).
# compare_files PACKAGE FILES: FILES (a sorted list of paths, one a line)
# against PACKAGE's documented list; a difference is shown and recorded
# with fail_later.

# shellcheck disable=SC2154 # tmp: from common.sh
documented_packages() {
  grep -q '^[a-z0-9.+-]*:$' "$tmp/documented" || fail "$1 lists no package"
  sed -n 's/^\([a-z0-9.+-]*\):$/\1/p' "$tmp/documented"
}

compare_files() {
  awk -v p="$1:" '/^[^ ]/ { mine = ($0 == p); next } mine { sub(/^ +/, ""); print }' \
    "$tmp/documented" | sort >"$tmp/$1.expected"
  if cmp -s "$tmp/$1.expected" "$2"; then
    echo "$1: $(wc -l <"$2") files, as documented"
  else
    diff "$tmp/$1.expected" "$2" >&2 || true
    fail_later "$1's files are not those the document lists (< documented, > in the package)"
  fi
}
