#!/bin/sh
# The OCI image of the tool, built as doc/platforms.md says (the build's
# target oci_image): made once for the tests that run and rebuild it (the
# fixture oci_image), and checked as it is: one layer holding the tested
# tool alone, with the release's time, run as its entrypoint by a user
# other than root, and no label of the builder's (oci_archive.py).
#
#   oci_image.sh SOURCE_DIR BUILD_DIR ARCHIVE TOOL
#
# Exit status: 0 pass, 1 fail, 77 skipped (buildah or python3 is not here).
set -u
src=$1 build=$2 archive=$3 tool=$4
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools buildah:buildah python3:python3

rm -f "$archive"
cmake --build "$build" --target oci_image >"$tmp/log" 2>&1 || {
  cat "$tmp/log" >&2
  fail "cmake --build $build --target oci_image did not succeed"
}
cat "$tmp/log"
[ -f "$archive" ] || fail "the target oci_image made no $archive"
time=$(cmake -P "$src/cmake/release/time.cmake") || fail "the sources in $src have no release time"
digest=$(python3 "$(dirname "$0")/oci_archive.py" "$archive" "$tool" "$time") || {
  printf '%s\n' "$digest" >&2
  fail "the image in $archive is not the tool's image"
}
echo "$archive: image $digest, the tool alone, created at $time"
