#!/bin/sh
# Builds avx2check with AVX2CHECK_STATIC=OFF in a scratch folder and boots
# it as /init like the static tool, with its program interpreter and shared
# libraries beside it in the initramfs.
#
#   dynamic_tool.sh SOURCE_DIR KERNEL_CACHE READELF CMAKE_ARGS...
#
# Exit status: 0 pass, 1 fail, 77 skipped (as boot.sh).
set -eu
src=$1
cache=$2
readelf=$3
shift 3
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 (Debian's qemu-system-x86) is not installed"
sh "$here/../lib/build_tool.sh" "$src" "$tmp/build" "$@" -DAVX2CHECK_STATIC=OFF
"$readelf" -lW "$tmp/build/avx2check" >"$tmp/headers"
grep -q 'program interpreter' "$tmp/headers" || fail "the AVX2CHECK_STATIC=OFF build has no program interpreter"
sh "$here/boot.sh" plain "$tmp/build/avx2check" "$cache" "$readelf"
