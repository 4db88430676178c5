#!/bin/sh
# Builds the consumer project against avx2check and checks that the
# in-process verdicts of its C++ and C programs match the tool's output.
#
#   cmake_project.sh installed    SOURCE_DIR BUILD_DIR CMAKE_ARGS... [-- RUNNER...]
#       installs BUILD_DIR into a scratch prefix, builds the consumer with
#       find_package, compares with the installed tool, found as the
#       imported target avx2check::avx2check
#   cmake_project.sh subdirectory SOURCE_DIR BUILD_DIR CMAKE_ARGS... [-- RUNNER...]
#       builds the consumer with avx2check as a subproject, which must bring
#       no tool target, and compares with the tool in BUILD_DIR
#
# RUNNER..., if given, runs the programs (Wine for a Windows build); each of
# its words is an argument of its own, so it may hold spaces.
set -eu
mode=$1
src=$2
build=$3
shift 3

helpers='verdict runner'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

# "$@" keeps the CMake arguments; run runs a program under the runner.

case $mode in
  installed)
    prefix=$tmp/prefix
    quiet cmake --install "$build" --prefix "$prefix"
    headers=$(cd "$prefix/include" && find . -type f | sort | tr '\n' ' ')
    echo "installed headers: $headers"
    [ "$headers" = "./avx2check/probe.h ./avx2check/probe.hpp " ] ||
      fail "only the public headers belong in include/"
    quiet cmake -S "$src/tests/consumer/project" -B "$tmp/consumer" "$@" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH \
      -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH
    grep -q "avx2check_DIR:PATH=$prefix/" "$tmp/consumer/CMakeCache.txt" ||
      fail "find_package did not take the installed package"
    tool=$(exe_of "$prefix/bin" avx2check)
    expected_targets="avx2check::avx2check $tool"
    ;;
  subdirectory)
    tool=$(exe_of "$build" avx2check)
    quiet cmake -S "$src/tests/consumer/project" -B "$tmp/consumer" "$@" -DAVX2CHECK_SOURCE_DIR="$src"
    registered=$(cd "$tmp/consumer" && ctest -N | sed -n 's/^Total Tests: //p')
    [ "$registered" = 0 ] || fail "the subproject registered $registered tests of its own"
    expected_targets=
    ;;
  *) fail "unknown mode $mode" ;;
esac

quiet cmake --build "$tmp/consumer"
targets=$(cat "$tmp/consumer/tool_targets.txt")
echo "tool targets: ${targets:-none}"
[ "$targets" = "$expected_targets" ] || fail "expected tool targets: ${expected_targets:-none}"
# Installed, the tool compared is the one avx2check::avx2check names.
[ -z "$targets" ] || tool=${targets#avx2check::avx2check }
run "$tool" >"$tmp/from_tool"
read_verdict "$tmp/from_tool"
for program in consumer consumer_c; do
  run "$(exe_of "$tmp/consumer" $program)" >"$tmp/from_$program"
  echo "$program: $(tr -d '\r' <"$tmp/from_$program")  tool: $(tr -d '\r' <"$tmp/from_tool")"
  cmp "$tmp/from_$program" "$tmp/from_tool" || fail "$program and the tool disagree"
done

# No other install of this build ran meanwhile (the tests that install take
# turns): its install manifest lists this install's files alone.
if [ "$mode" = installed ]; then
  awk -v prefix="$prefix/" 'index($0, prefix) != 1 { other = 1 } END { exit other }' "$build/install_manifest.txt" ||
    fail "another install of $build ran meanwhile: its install_manifest.txt lists files outside $prefix"
fi
