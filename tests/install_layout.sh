#!/bin/sh
# Installs BUILD_DIR as a distribution would, with --prefix /usr into a
# staging folder (DESTDIR), and checks that exactly the expected files land
# under /usr, each where it belongs.
#
#   install_layout.sh BUILD_DIR EXPECTED_FILE...   (relative to the prefix)
set -eu
build=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

DESTDIR=$tmp/root cmake --install "$build" --prefix /usr >"$tmp/log" 2>&1 || {
  cat "$tmp/log" >&2
  echo "FAIL: cmake --install did not succeed" >&2
  exit 1
}
(cd "$tmp/root" && find . ! -type d | sed 's|^\./||' | sort) >"$tmp/installed"
printf 'usr/%s\n' "$@" | sort >"$tmp/expected"
echo "installed:"
sed 's/^/  /' "$tmp/installed"
diff "$tmp/expected" "$tmp/installed" >"$tmp/diff" || {
  sed -n 's|^< |  missing: |p; s|^> |  not expected: |p' "$tmp/diff" >&2
  echo "FAIL: the install does not put exactly the expected files under /usr" >&2
  exit 1
}

# No other install of this build ran meanwhile (the tests that install take
# turns): its install manifest lists this install's files alone.
sed 's|^/||' "$build/install_manifest.txt" | sort | cmp -s - "$tmp/expected" || {
  echo "FAIL: another install of $build ran meanwhile: its install_manifest.txt lists other files" >&2
  exit 1
}
