#!/bin/sh
# Configures avx2check from SOURCE_DIR into BUILD_DIR (made afresh) with its
# tests off and builds all it makes (the two tools and the probe), as an
# install or cpack then needs: under Ninja neither builds what is missing;
# on failure shows what CMake said. Also the maker of the scratch builds
# that are a plain build of the tool.
#
#   build_tool.sh SOURCE_DIR BUILD_DIR CMAKE_ARGS...
set -eu
src=$1
build=$2
shift 2
log=$build.log
rm -rf "$build"
mkdir -p "$(dirname "$build")"
cmake -S "$src" -B "$build" "$@" -DAVX2CHECK_BUILD_TESTS=OFF >"$log" 2>&1 &&
  cmake --build "$build" >>"$log" 2>&1 || {
  cat "$log" >&2
  echo "FAIL: building avx2check in $build did not succeed" >&2
  exit 1
}
