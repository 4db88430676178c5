#!/bin/sh
# Inspects avx2check built with AVX2CHECK_STATIC=OFF (the scratch build
# linux.build_dynamic makes), checks its output like the default build's, that the loader
# made its RELRO pages read-only, and that it opens and reads no file beyond
# the libraries the loader maps.
#
#   dynamic_build.sh TOOL READELF CONFIG
#
# CONFIG is the build type TOOL was built with, whose rule on symbol tables
# the build must keep.
#
# Exit status: 0 pass, 1 fail, 77 skipped (no gdb or strace).
set -eu
tool=$1
readelf=$2
config=$3
here=$(dirname "$0")
helpers='verdict'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
[ -x "$tool" ] || fail "no dynamic build at $tool: linux.build_dynamic, which makes it, failed"
sh "$here/../lib/bin/elf_header.sh" "$readelf" "$tool" dynamic "$config"
check_line "$tool"
echo "the dynamic build says $verdict"
sh "$here/relro_at_run_time.sh" "$readelf" "$tool" read-only
sh "$here/no_files_read.sh" "$readelf" "$tool"
