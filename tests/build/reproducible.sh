#!/bin/sh
# Builds avx2check a second time, from a copy of the sources in another
# folder into another build folder, and compares it byte for byte with the
# executable the suite tested.
#
#   reproducible.sh SOURCE_DIR BUILT_EXECUTABLE CMAKE_ARGS...
set -eu
src=$1
built=$2
shift 2

# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
copy=$tmp/elsewhere/a-much-longer-folder-name-than-the-first/avx2check
copy_sources "$src" "$copy"

sh "$(dirname "$0")/../lib/build_tool.sh" "$copy" "$tmp/other-build" "$@"
second=$(find "$tmp/other-build" -maxdepth 1 -name "$(basename "$built")")
sha256sum "$built" "$second"
cmp "$built" "$second" || fail "two builds of the same sources differ"
