#!/bin/sh
# Builds avx2check with AVX2CHECK_STATIC=OFF in a scratch folder, then
# inspects it, checks its output like the default build's, that the loader
# made its RELRO pages read-only, and that it opens and reads no file beyond
# the libraries the loader maps.
#
#   dynamic_build.sh SOURCE_DIR READELF CONFIG CMAKE_ARGS...
#
# CONFIG is the build type CMAKE_ARGS give, whose rule on symbol tables the
# build must keep.
#
# Exit status: 0 pass, 1 fail, 77 skipped (no gdb or strace).
set -eu
src=$1
readelf=$2
config=$3
shift 3
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
sh "$here/../lib/build_tool.sh" "$src" "$tmp/build" "$@" -DAVX2CHECK_STATIC=OFF
sh "$here/../lib/elf_header.sh" "$readelf" "$tmp/build/avx2check" dynamic "$config"
sh "$here/../lib/program_case.sh" output "$tmp/build/avx2check"
sh "$here/relro_at_run_time.sh" "$readelf" "$tmp/build/avx2check" read-only
sh "$here/no_files_read.sh" "$readelf" "$tmp/build/avx2check"
