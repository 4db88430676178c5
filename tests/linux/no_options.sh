#!/bin/sh
# Builds avx2check as README.md's first command does, configured with no
# options but the compiler or toolchain, in a scratch folder, and checks that
# it is a static PIE: no program interpreter, no shared libraries; and, with
# no build type, not stripped when linked.
#
#   no_options.sh SOURCE_DIR READELF CMAKE_ARGS...
set -eu
src=$1
readelf=$2
shift 2
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
sh "$here/../lib/build_tool.sh" "$src" "$tmp/build" "$@"
sh "$here/../lib/elf_header.sh" "$readelf" "$tmp/build/avx2check" static ""
