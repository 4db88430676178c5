# shellcheck shell=sh
# Sourced, after common.sh, by the tests that hold a package to the list of
# its files in a document: the first text block of one of its sections,
# "package:" lines, each followed by that package's files. Needs
# tests/lib/sh/markdown.sh sourced.
#
# documented_packages DOCUMENT SECTION: reads the list of the section
# headed "SECTION" into $tmp/documented and prints the packages it names;
# fails if it names none.
# compare_files PACKAGE FILES: FILES (a sorted list of paths, one a line)
# against PACKAGE's documented list; a difference is shown and recorded
# with fail_later.

# shellcheck disable=SC2154 # tmp: from common.sh
documented_packages() {
  markdown fence "$1" "$2" text >"$tmp/documented" || exit 1
  grep -q '^[a-z0-9.+-]*:$' "$tmp/documented" || fail "$(basename "$1")'s section \"$2\" lists no package"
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
