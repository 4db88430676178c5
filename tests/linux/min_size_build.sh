#!/bin/sh
# Builds avx2check as MinSizeRel, the other build type that ships, in a
# scratch folder, and inspects it as the suite's own build is inspected
# (lib/bin/elf_header.sh: for MinSizeRel, no symbol table among the rest); it must
# also give the tool's one line.
#
#   min_size_build.sh SOURCE_DIR READELF static|dynamic CMAKE_ARGS...
#
# CMAKE_ARGS name no build type: this script gives MinSizeRel.
set -eu
src=$1
readelf=$2
linkage=$3
shift 3
here=$(dirname "$0")
helpers='verdict'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
sh "$here/../lib/bin/build_tool.sh" "$src" "$tmp/build" "$@" -DCMAKE_BUILD_TYPE=MinSizeRel
grep -qx 'CMAKE_BUILD_TYPE:STRING=MinSizeRel' "$tmp/build/CMakeCache.txt" || fail "the scratch build is not MinSizeRel"
sh "$here/../lib/bin/elf_header.sh" "$readelf" "$tmp/build/avx2check" "$linkage" MinSizeRel
tool=$tmp/build/avx2check
check_line "$tool"
echo "the MinSizeRel build says $verdict"
