#!/bin/sh
# A file that the toolchain file names as read by every compile and link (the
# musl driver file) is an input of the build: once it changes, the next build
# compiles and links the tools again instead of keeping stale ones. The
# toolchain's folder is copied, so that the file touched is not the sources'.
#
#   toolchain_inputs.sh INPUT SOURCE_DIR CMAKE_ARGS...
set -eu
input=$1
src=$2
shift 2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

# The same CMake arguments, the toolchain file taken from the copy.
toolchain=
for arg; do
  shift
  case $arg in
    -DCMAKE_TOOLCHAIN_FILE=*)
      toolchain=${arg#-DCMAKE_TOOLCHAIN_FILE=}
      arg=-DCMAKE_TOOLCHAIN_FILE=$tmp/toolchain/$(basename "$toolchain")
      ;;
  esac
  set -- "$@" "$arg"
done
[ -n "$toolchain" ] || fail "no toolchain file among the CMake arguments"
toolchain_dir=$(dirname "$toolchain")
case $input in
  "$toolchain_dir"/*) copied=$tmp/toolchain/${input#"$toolchain_dir"/} ;;
  *) fail "$input does not lie beside the toolchain file $toolchain" ;;
esac
cp -R "$toolchain_dir" "$tmp/toolchain"

sh "$(dirname "$0")/../lib/bin/build_tool.sh" "$src" "$tmp/build" "$@"
exe=$tmp/build/avx2check
touch "$copied"
quiet cmake --build "$tmp/build"
[ -z "$(find "$exe" ! -newer "$copied")" ] ||
  fail_later "touching $(basename "$input") did not link the tool again"
stale=$(find "$tmp/build" -path '*.dir/*' -name '*.o' ! -newer "$copied")
[ -z "$stale" ] || fail_later "touching $(basename "$input") did not compile these again:" $stale
exit $status
