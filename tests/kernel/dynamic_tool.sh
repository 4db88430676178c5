#!/bin/sh
# Boots avx2check built with AVX2CHECK_STATIC=OFF (the scratch build
# linux.build_dynamic makes) as /init like the static tool, with its program interpreter and shared
# libraries beside it in the initramfs.
#
#   dynamic_tool.sh TOOL KERNEL_CACHE READELF
#
# Exit status: 0 pass, 1 fail, 77 skipped (as boot.sh).
set -eu
tool=$1
cache=$2
readelf=$3
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools qemu-system-x86_64:qemu-system-x86
[ -x "$tool" ] || fail "no dynamic build at $tool: linux.build_dynamic, which makes it, failed"
"$readelf" -lW "$tool" >"$tmp/headers"
grep -q 'program interpreter' "$tmp/headers" || fail "the AVX2CHECK_STATIC=OFF build has no program interpreter"
sh "$here/boot.sh" plain "$tool" "$cache" "$readelf"
