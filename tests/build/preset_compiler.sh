#!/bin/sh
# Checks that a preset's build is made by the compiler the preset is named
# for and the README describes: CMake's id of the C++ compiler, and the C
# compiler (which builds the consumer tests' C program) by what its
# --version says. The table below is the expected one, not the preset's own
# settings, which are what a mistake would change.
#
#   preset_compiler.sh PRESET CXX_COMPILER_ID [C_COMPILER]
#
# PRESET: the configure preset (AVX2CHECK_PRESET, which the presets set);
# C_COMPILER: CMAKE_C_COMPILER, when this build names one.
# Exit status: 0 pass, 1 fail, 77 skipped (configured without a preset).
set -u
preset=$1 cxx_id=$2 c_compiler=${3:-}
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
[ -n "$preset" ] || skip "this build was configured without a preset: there is no compiler to expect"

# preset  compiler
table='
default  GNU
musl     GNU
clang    Clang
windows  GNU
'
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
