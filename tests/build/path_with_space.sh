#!/bin/sh
# Copies the sources into a folder whose name has a space, configures and
# builds them into a build folder whose name has one too, and runs that
# build's whole suite but this test: every script and runner (Wine's, for a
# Windows build) must take such paths.
#
#   path_with_space.sh SOURCE_DIR CMAKE_ARGS...
#
# CMake arguments that name a file of the sources (the toolchain file) name
# the copy's own instead.
set -eu
src=$1
shift
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
top="$tmp/a folder with spaces"
copy=$top/avx2check
build="$top/build folder"
# The copy's Wine prefix, if it made one, is in its build folder (see
# cmake/toolchains/mingw-w64-x86_64.cmake): its wineserver goes with it.
stop_wine() {
  if [ -d "$build/wine" ] && command -v wineserver >/dev/null; then
    WINEPREFIX="$build/wine" wineserver -k 2>/dev/null || true
  fi
}
cleanup=stop_wine

copy_sources "$src" "$copy"
for arg do
  shift
  case $arg in
    -D*="$src"/*)
      in_copy=$copy/${arg#*="$src"/}
      [ -e "$in_copy" ] && arg=${arg%%=*}=$in_copy
      ;;
  esac
  set -- "$@" "$arg"
done

log=$tmp/log
if ! { cmake -S "$copy" -B "$build" "$@" >"$log" 2>&1 && cmake --build "$build" --parallel 4 >>"$log" 2>&1; }; then
  cat "$log" >&2
  fail "building the copy in '$top' did not succeed"
fi
# The copy is no git checkout: its release archives take the time given here.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$commit_time} ctest --test-dir "$build" --exclude-regex '^build\.path_with_space$' --parallel 4 --output-on-failure \
  --no-tests=error || fail "the suite does not pass from '$top'"
