#!/bin/sh
# Checks that a preset's build is made by the compiler the preset is named
# for and the README describes: CMake's id of the C++ compiler, and the C
# compiler (which builds the consumer tests' C program) by what its
# --version says. The table below is the expected one, not the preset's own
# settings, which are what a mistake would change.
#
#   preset_compiler.sh SOURCE_DIR BUILD_DIR preset=PRESET CXX_COMPILER_ID [C_COMPILER]
#
# PRESET: the configure preset (AVX2CHECK_PRESET, which the presets set;
# empty in a build configured without one, as the suite's own nested builds
# are, which expects nothing; "preset=" keeps the word when it is empty);
# C_COMPILER: CMAKE_C_COMPILER, when this build names one.
set -u
src=$1 build=$2 preset=${3#preset=} cxx_id=$4 c_compiler=${5:-}
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

# preset  compiler
table='
default  GNU
musl     GNU
clang    Clang
windows  GNU
'
# A preset's own build folder, build/PRESET, with no preset named: the
# presets no longer pass theirs.
if [ -z "$preset" ]; then
  case $build in
    "$src"/build/*)
      name=${build#"$src"/build/}
      printf '%s\n' "$table" | awk -v preset="$name" '$1 == preset { found = 1 } END { exit !found }' &&
        fail "$build is the preset $name's build, but AVX2CHECK_PRESET is empty: the presets must set it"
      ;;
  esac
  echo "configured without a preset: no compiler to expect"
  exit 0
fi
expected=$(printf '%s\n' "$table" | awk -v preset="$preset" '$1 == preset { print $2 }')
[ -n "$expected" ] || fail "the preset $preset has no compiler in this test's table: add its row"
case $expected in
  GNU) banner='Free Software Foundation' ;;
  Clang) banner='clang version' ;;
esac

[ "$cxx_id" = "$expected" ] || fail_later "the preset $preset builds with a $cxx_id C++ compiler, not $expected"
if [ -n "$c_compiler" ]; then
  "$c_compiler" --version >"$tmp/version" 2>&1 || fail "$c_compiler --version failed: $(cat "$tmp/version")"
  grep -qF "$banner" "$tmp/version" ||
    fail_later "the preset $preset's C compiler $c_compiler is not $expected: $(head -n 1 "$tmp/version")"
fi
[ "$status" = 0 ] && echo "the preset $preset builds with $expected: $cxx_id${c_compiler:+, and $c_compiler}"
exit $status
