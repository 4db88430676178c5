#!/bin/sh
# Builds avx2check with AVX2CHECK_STATIC=OFF in a scratch folder and boots
# it as /init like the static tool, with its program interpreter and shared
# libraries beside it in the initramfs.
#
#   dynamic_boot.sh SOURCE_DIR KERNEL_CACHE READELF CMAKE_ARGS...
#
# Exit status: 0 pass, 1 fail, 77 skipped (as boot.sh).
set -eu
src=$1
cache=$2
readelf=$3
shift 3
here=$(dirname "$0")
command -v qemu-system-x86_64 >/dev/null || {
  echo "SKIP: qemu-system-x86_64 (Debian's qemu-system-x86) is not installed"
  exit 77
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh "$here/../build_tool.sh" "$src" "$tmp/build" "$@" -DAVX2CHECK_STATIC=OFF
"$readelf" -lW "$tmp/build/avx2check" | grep -q 'program interpreter' || {
  echo "FAIL: the AVX2CHECK_STATIC=OFF build has no program interpreter" >&2
  exit 1
}
sh "$here/boot.sh" plain "$tmp/build/avx2check" "$cache" "$readelf"
