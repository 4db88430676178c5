#!/bin/sh
# The second build of a reproducible release, made once a run for the
# tests that compare it with the first (package.reproducible's archive,
# compile.reproducible's executable): the sources' commit checked out again,
# at the suite's commit time, and built and packed there (OUT/.../avx2check/build
# and package), as elsewhere in lib/sh/common.sh makes a second build: in a
# folder under OUT with a longer name, under umask 077, every file's time
# changed, in another time zone.
#
#   second_checkout.sh SOURCE_DIR OUT CMAKE_ARGS...
set -eu
src=$1
out=$2
shift 2
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools git:git
rm -rf "$out"
copy=$out/a-second-folder-with-a-longer-name/avx2check
# The archive's time is the commit's, as the first build's is.
unset SOURCE_DATE_EPOCH
build_and_pack() {
  sh "$here/../lib/bin/build_tool.sh" "$copy" "$copy/build" "$@" &&
    quiet cpack --config "$copy/build/CPackConfig.cmake" -B "$copy/package"
}
second_checkout "$src" "$copy" "$commit_time" build_and_pack "$@"
echo "second build: $copy/build"
