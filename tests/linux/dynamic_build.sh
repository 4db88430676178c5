#!/bin/sh
# Builds avx2check with AVX2CHECK_STATIC=OFF in a scratch folder, then
# inspects it and checks its output like the default build's.
#
#   dynamic_build.sh SOURCE_DIR READELF CMAKE_ARGS...
set -eu
src=$1
readelf=$2
shift 2
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake -S "$src" -B "$tmp/build" "$@" -DAVX2CHECK_BUILD_TESTS=OFF -DAVX2CHECK_STATIC=OFF >"$tmp/log" 2>&1 &&
  cmake --build "$tmp/build" --target avx2check >>"$tmp/log" 2>&1 || {
  cat "$tmp/log" >&2
  echo "FAIL: the dynamic build did not succeed" >&2
  exit 1
}
sh "$here/inspect_elf.sh" "$readelf" "$tmp/build/avx2check" dynamic
sh "$here/../e2e/run_binary.sh" output "$tmp/build/avx2check"
