#!/bin/sh
# Shows that add_avx2check_test (tests/lib/cmake/add_test.cmake) registers what the
# suite relies on, in scratch projects that use it as tests/CMakeLists.txt
# does, each folder of them a folder of tests:
# - a name that does not start with its folder and a dot stops configuring;
# - a test that exits 0 passes, one that exits 1 fails, one that calls skip
#   (tests/lib/sh/common.sh) is skipped, and fails under CI=true (the check
#   of a run from outside CTest is harness.skip_report's);
# - under Wine, every test of a folder in which one test runs Wine requires
#   the fixture wine, those registered before that one too, and no test of
#   another folder does;
# - its usage is written once, in add_test.cmake's header: the header names
#   every keyword the function takes and no other, a call it does not take
#   stops configuring with a message that points there, and no other file of
#   the sources (README.md, doc/, tests/, cmake/) writes the usage again.
#
#   registration.sh TESTS_DIR GENERATOR
set -u
tests=$1
generator=$2
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools cmake:cmake ctest:cmake python3:python3

# project DIR RUNNER: a scratch project in DIR whose folders are its
# subfolders, each added by the caller's DIR/folders.cmake; RUNNER plays
# the Wine runner (empty: a native build).
project() {
  mkdir -p "$1" || fail "cannot make $1"
  cat >"$1/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(registration NONE)
enable_testing()
set(AVX2CHECK_TESTS_DIR \${CMAKE_CURRENT_SOURCE_DIR})
set(AVX2CHECK_WINE_RUNNER "$2")
include("$tests/lib/cmake/add_test.cmake")
include(folders.cmake)
EOF
}
configure() {  # configure DIR: its log in DIR.log
  cmake -S "$1" -B "$1/build" -G "$generator" >"$1.log" 2>&1
}

# Names, each registered alone in the folder fleet: the rule is the folder,
# a dot, then a word (folder.script or folder.row).
while read -r name verdict; do
  dir=$tmp/name_${verdict}_$(printf '%s' "$name" | tr -c 'a-z0-9' _)
  project "$dir" ""
  mkdir "$dir/fleet"
  echo 'add_subdirectory(fleet)' >"$dir/folders.cmake"
  echo "add_avx2check_test(NAME $name COMMAND true)" >"$dir/fleet/CMakeLists.txt"
  if configure "$dir"; then got=accepted; else got=refused; fi
  if [ "$got" != "$verdict" ]; then
    fail_later "the test name $name in tests/fleet: $got, where it must be $verdict"
    cat "$dir.log" >&2
  elif [ "$got" = refused ] && ! grep -q "test $name: a test's name starts with its folder, tests/fleet" "$dir.log"; then
    fail_later "the test name $name in tests/fleet is refused, but not for its name:"
    cat "$dir.log" >&2
  else
    echo "the test name $name in tests/fleet: $got"
  fi
done <<'EOF'
fleet.census accepted
fleet.ansible.check accepted
fleetx.y refused
fleet refused
fleet. refused
fleet..y refused
fleet_y refused
lint.census refused
x.fleet.y refused
EOF

# How a test ends, and the run checked from outside.
dir=$tmp/results
project "$dir" ""
mkdir "$dir/fleet"
echo 'add_subdirectory(fleet)' >"$dir/folders.cmake"
cat >"$dir/fleet/skips.sh" <<EOF
. "$tests/lib/sh/common.sh"
skip "a tool this machine lacks (Debian: none)"
EOF
cat >"$dir/fleet/CMakeLists.txt" <<'EOF'
add_avx2check_test(NAME fleet.passes COMMAND sh -c "exit 0")
add_avx2check_test(NAME fleet.fails COMMAND sh -c "exit 1")
add_avx2check_test(NAME fleet.skips COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/skips.sh)
EOF
configure "$dir" || {
  cat "$dir.log" >&2
  fail "the scratch project of results did not configure"
}
for ci in '' true; do
  CI=$ci ctest --test-dir "$dir/build" >"$dir/ctest$ci.out" 2>&1
  sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) [ .]*\**\([A-Za-z]*\).*/\1 \2/p' "$dir/ctest$ci.out" |
    sort >"$dir/got$ci"
  skipped=Skipped
  [ "$ci" = true ] && skipped=Failed
  printf 'fleet.fails Failed\nfleet.passes Passed\nfleet.skips %s\n' "$skipped" >"$dir/expected$ci"
  if cmp -s "$dir/got$ci" "$dir/expected$ci"; then
    echo "CI=$ci: $(tr '\n' ' ' <"$dir/got$ci")as they must"
  else
    fail_later "CI=$ci: the scratch tests ended as $(tr '\n' ' ' <"$dir/got$ci")where they must end as" \
      "$(tr '\n' ' ' <"$dir/expected$ci")"
    cat "$dir/ctest$ci.out" >&2
  fi
done
# The Wine fixture: in the folder windows, a test registered before the one
# whose command holds the runner, that one, one after it, and the fixture's
# own two; in the folder fleet, a test that runs no Windows program.
dir=$tmp/wine
runner=$tmp/toolchain/wine-run.sh
project "$dir" "$runner"
mkdir -p "$dir/windows" "$dir/fleet"
printf 'add_subdirectory(windows)\nadd_subdirectory(fleet)\n' >"$dir/folders.cmake"
cat >"$dir/windows/CMakeLists.txt" <<EOF
add_avx2check_test(NAME windows.before COMMAND sh -c "exit 0")
add_avx2check_test(NAME windows.runs COMMAND "$runner" program.exe)
add_avx2check_test(NAME windows.after COMMAND sh -c "exit 0")
add_avx2check_test(NAME windows.up COMMAND sh -c "exit 0" WINE_SERVER up)
add_avx2check_test(NAME windows.down COMMAND sh -c "exit 0" WINE_SERVER down)
EOF
echo 'add_avx2check_test(NAME fleet.native COMMAND sh -c "exit 0")' >"$dir/fleet/CMakeLists.txt"
configure "$dir" || {
  cat "$dir.log" >&2
  fail "the scratch project of Wine tests did not configure"
}
ctest --test-dir "$dir/build" --show-only=json-v1 >"$dir/tests.json" || fail "ctest cannot list the Wine tests"
python3 -c '
import json, sys
fixtures = {}
for test in json.load(open(sys.argv[1]))["tests"]:
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    fixtures[test["name"]] = " ".join("{}={}".format(kind, ",".join(props[kind])) for kind in
                                      ("FIXTURES_SETUP", "FIXTURES_CLEANUP", "FIXTURES_REQUIRED") if kind in props)
for name in sorted(fixtures):
    print(name, fixtures[name] or "none")
' "$dir/tests.json" >"$dir/got" || fail "cannot read the Wine tests' fixtures"
cat >"$dir/expected" <<'EOF'
fleet.native none
windows.after FIXTURES_REQUIRED=wine
windows.before FIXTURES_REQUIRED=wine
windows.down FIXTURES_CLEANUP=wine
windows.runs FIXTURES_REQUIRED=wine
windows.up FIXTURES_SETUP=wine
EOF
if cmp -s "$dir/got" "$dir/expected"; then
  echo "the Wine fixture holds every test of the folder windows, and no other"
else
  fail_later "the Wine fixture: the tests have fixtures (name, then its fixtures)"
  diff "$dir/expected" "$dir/got" >&2
fi

# The usage, written once. The keywords the function takes are those of its
# cmake_parse_arguments call (add_test.cmake's part parsed-keywords); the
# header's are the capitalised words of its usage lines (its part usage).
add_test=$tests/lib/cmake/add_test.cmake
markdown part "$add_test" parsed-keywords >"$tmp/parsed.part" || exit 1
markdown part "$add_test" usage >"$tmp/usage.part" || exit 1
grep -o '"[^"]*"' "$tmp/parsed.part" | tr -d '"' | tr ';' '\n' | sort -u >"$tmp/parsed"
grep -o '\<[A-Z][A-Z_]*[A-Z]\>' "$tmp/usage.part" | sort -u >"$tmp/usage"
if ! [ -s "$tmp/parsed" ] || ! [ -s "$tmp/usage" ]; then
  fail_later "cannot read add_avx2check_test's keywords or its usage in $add_test"
elif ! cmp -s "$tmp/parsed" "$tmp/usage"; then
  fail_later "the usage at the top of $add_test is not what the function takes (<: taken, not written; >: written, not taken):"
  diff "$tmp/parsed" "$tmp/usage" >&2
else
  echo "the usage at the top of add_test.cmake names every keyword the function takes: $(tr '\n' ' ' <"$tmp/parsed")"
fi
# A call the function does not take points at the usage.
dir=$tmp/usage_message
project "$dir" ""
mkdir "$dir/fleet"
echo 'add_subdirectory(fleet)' >"$dir/folders.cmake"
echo 'add_avx2check_test(NAME fleet.usage)' >"$dir/fleet/CMakeLists.txt"
if configure "$dir"; then
  fail_later "add_avx2check_test(NAME fleet.usage), with no COMMAND, configures"
elif ! tr -s ' \n' '  ' <"$dir.log" | grep -q 'usage at the top of tests/lib/cmake/add_test.cmake'; then
  fail_later "add_avx2check_test's error on a call it does not take does not point at its usage:"
  cat "$dir.log" >&2
else
  echo "a call add_avx2check_test does not take points at the usage in add_test.cmake"
fi
# A second copy of the usage: an optional keyword written in brackets, as a
# usage line writes it, anywhere but the header's comment lines.
optional=$(grep -vx -e NAME -e COMMAND -e GTEST "$tmp/parsed" | paste -sd '|' -)
copy="\[($optional)[] ]"
sources=$tests/..
{
  grep -rnE --exclude=add_test.cmake "$copy" "$sources/README.md" "$sources/doc" "$sources/tests" "$sources/cmake" \
    "$sources/CMakeLists.txt"
  grep -nE "$copy" "$add_test" | grep -v '^[0-9]*:#' | sed 's/^/add_test.cmake:/'
} >"$tmp/copies"
if [ -s "$tmp/copies" ]; then
  fail_later "add_avx2check_test's usage is written again outside the header of $add_test; point there instead:"
  cat "$tmp/copies" >&2
else
  echo "add_avx2check_test's usage is written in add_test.cmake's header alone"
fi
exit $status
