#!/bin/sh
# Installs BUILD_DIR into a scratch prefix and asks the installed package
# version file, with version_rule.cmake, which find_package requests it
# accepts and which it refuses.
#
#   version_rule.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

quiet cmake --install "$build" --prefix "$tmp/prefix"
file=$tmp/prefix/lib/cmake/avx2check/avx2checkConfigVersion.cmake
[ -f "$file" ] || fail "the install has no lib/cmake/avx2check/avx2checkConfigVersion.cmake"
mkdir "$tmp/scratch"
cmake -DVERSION_FILE="$file" -DVERSION="$version" -DSCRATCH="$tmp/scratch" \
  -P "$(dirname "$0")/version_rule.cmake" 2>&1 ||
  fail "the installed version file does not answer requests by the rule doc/library.md gives"

# No other install of this build ran meanwhile (the tests that install take
# turns): its install manifest lists this install's files alone.
awk -v prefix="$tmp/prefix/" 'index($0, prefix) != 1 { other = 1 } END { exit other }' "$build/install_manifest.txt" ||
  fail "another install of $build ran meanwhile: its install_manifest.txt lists files outside $tmp/prefix"
