#!/bin/sh
# The second build of a reproducible release, made once a run for the
# tests that compare it with the first (package.reproducible's archive,
# compile.reproducible's executable): the sources' commit checked out again,
# at the suite's commit time, into a folder elsewhere under OUT with a longer name, under umask
# 077, every file's time changed, and built there (in OUT/.../avx2check/build)
# in another time zone (second_checkout in lib/sh/common.sh).
#
#   second_checkout.sh SOURCE_DIR OUT CMAKE_ARGS...
set -eu
src=$1
out=$2
shift 2
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/sh/common.sh
. "$here/../lib/sh/common.sh"
require_tools git:git
rm -rf "$out"
copy=$out/a-second-folder-with-a-longer-name/avx2check
second_checkout "$src" "$copy" "$commit_time" sh "$here/../lib/bin/build_tool.sh" "$copy" "$copy/build" "$@"
echo "second build: $copy/build"
