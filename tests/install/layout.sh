#!/bin/sh
# Installs BUILD_DIR as a distribution would, with --prefix /usr into a
# staging folder (DESTDIR), and checks that exactly the expected files land
# under /usr, each where it belongs, and that every relative link in the
# installed README and its documents resolves there.
#
#   layout.sh BUILD_DIR LIBRARY_MD BUILD_TYPE SYSTEM DOCUMENT...
#       (what tests/lib/bin/installed_files.py reads doc/library.md's list with)
set -eu
build=$1
shift
helpers='markdown links'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

DESTDIR=$tmp/root quiet cmake --install "$build" --prefix /usr
(cd "$tmp/root" && find . ! -type d | sed 's|^\./||' | sort) >"$tmp/installed"
"$markdown_python" -B "$(dirname "$0")/../lib/bin/installed_files.py" "$@" >"$tmp/files" ||
  fail "cannot read the files an install puts under its prefix from $1"
sed 's|^|usr/|' "$tmp/files" | sort >"$tmp/expected"
echo "installed:"
sed 's/^/  /' "$tmp/installed"
diff "$tmp/expected" "$tmp/installed" >"$tmp/diff" || {
  sed -n 's|^< |  missing: |p; s|^> |  not expected: |p' "$tmp/diff" >&2
  fail "the install does not put exactly the files doc/library.md lists under /usr"
}

docs=$tmp/root/usr/share/doc/avx2check
echo "links in the installed README and its documents:"
check_links "$docs/README.md"
for document in "$docs"/doc/*.md; do
  check_links "$document" may-have-none
done

# No other install of this build ran meanwhile (the tests that install take
# turns): its install manifest lists this install's files alone.
sed 's|^/||' "$build/install_manifest.txt" | sort >"$tmp/manifest"
cmp -s "$tmp/manifest" "$tmp/expected" ||
  fail "another install of $build ran meanwhile: its install_manifest.txt lists other files"
