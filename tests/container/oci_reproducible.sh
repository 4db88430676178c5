#!/bin/sh
# The tool's OCI image built again (the build's target oci_image), from the
# same commit checked out into another folder, in a fresh store, under
# another umask, time zone and file times (second_checkout), and compared
# with the one the fixture oci_image built: the same digest and the same
# archive, byte for byte.
#
#   oci_reproducible.sh SOURCE_DIR ARCHIVE CMAKE_ARGS...
#
# CMAKE_ARGS: those that configure a build of the same tool (the toolchain
# file). Exit status: 0 pass, 1 fail, 77 skipped (buildah, git or python3
# is not here).
set -u
src=$1 archive=$2
shift 2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools buildah:buildah git:git python3:python3
[ -f "$archive" ] || fail "no image in $archive: container.oci_image, the fixture of this test, failed"

time=$(cmake -P "$src/cmake/release/time.cmake") || fail "the sources in $src have no release time"
copy=$tmp/another/folder/avx2check
second_checkout "$src" "$copy" "$time" sh -c '
  cmake -S "$1" -B "$1/build" "$@" -DAVX2CHECK_BUILD_TESTS=OFF >"$1.log" 2>&1 &&
    cmake --build "$1/build" --target oci_image >>"$1.log" 2>&1' sh "$copy" "$@" || {
  cat "$copy.log" >&2
  fail "building the image in $copy did not succeed"
}
second=$(find "$copy/build/oci" -name '*.oci.tar')
[ -f "$second" ] || fail "the second build made no image in $copy/build/oci"
digest() {  # the image's digest: that of the manifest the archive's index names
  tar -xOf "$1" index.json | python3 -c 'import json, sys; print(json.load(sys.stdin)["manifests"][0]["digest"])'
}
first_digest=$(digest "$archive") && second_digest=$(digest "$second") || fail "cannot read the images' indexes"
echo "first build:  $first_digest $archive"
echo "second build: $second_digest $second"
[ "$first_digest" = "$second_digest" ] || fail "two builds of the image have two digests"
cmp "$archive" "$second" || fail "two builds of the image give the same digest but different archives"
