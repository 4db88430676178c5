#!/bin/sh
# Shows that lib/bin/skip_report.sh, which checks a run of a build's tests
# from outside CTest, fails under CI=true on every way a test can end other
# than passing, fed the real output of CTest: in scratch projects that
# register their tests with add_avx2check_test, as the suite does, one test
# passes and one, fleet.odd, ends another way (a row below): skipped by
# common.sh's skip, disabled, not run because its scratch build's maker
# failed, because a file it requires is missing or because its program is
# not there, or left out of the run. Under CI=true each such run fails and
# names fleet.odd; outside CI it passes and lists the tests that were
# skipped or not run; a run where every test passed passes. A skip code
# other than 77, set by hand, fails the run whatever its results.
#
#   skip_report.sh TESTS_DIR GENERATOR
set -u
tests=$1
generator=$2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools cmake:cmake ctest:cmake python3:python3
report=$tests/lib/bin/skip_report.sh

# run KIND CTEST_ARGS: a scratch project whose fleet.odd ends as KIND says
# (the lines of fleet/odd.cmake), configured and tested; its build in
# $tmp/KIND/build, CTest's output in $tmp/KIND/ctest.out.
run() {
  dir=$tmp/$1
  mkdir -p "$dir/fleet"
  cat >"$dir/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(skip_report NONE)
enable_testing()
set(AVX2CHECK_TESTS_DIR \${CMAKE_CURRENT_SOURCE_DIR})
include("$tests/lib/cmake/add_test.cmake")
add_subdirectory(fleet)
EOF
  cat >"$dir/fleet/odd.sh" <<EOF
. "$tests/lib/sh/common.sh"
skip "a tool this machine lacks (Debian: none)"
EOF
  {
    echo 'add_avx2check_test(NAME fleet.passes COMMAND sh -c "exit 0")'
    cat
  } >"$dir/fleet/CMakeLists.txt"
  cmake -S "$dir" -B "$dir/build" -G "$generator" >"$dir/cmake.log" 2>&1 || {
    cat "$dir/cmake.log" >&2
    fail "the scratch project $1 did not configure"
  }
  shift
  CI='' ctest --test-dir "$dir/build" "$@" >"$dir/ctest.out" 2>&1
}

# A row: the way fleet.odd ends, the arguments of CTest, then the lines
# that register it (read from standard input).
check() {
  kind=$1
  dir=$tmp/$kind
  if CI=true sh "$report" "$dir/build" "$dir/ctest.out" >"$dir/report" 2>&1; then
    fail_later "$kind: skip_report.sh passes, under CI=true, a run where fleet.odd did not pass:"
    cat "$dir/report" "$dir/ctest.out" >&2
  elif ! grep -q 'fleet\.odd' "$dir/report"; then
    fail_later "$kind: skip_report.sh fails under CI=true, but does not name fleet.odd:"
    cat "$dir/report" >&2
  elif ! CI='' sh "$report" "$dir/build" "$dir/ctest.out" >"$dir/report.dev" 2>&1; then
    fail_later "$kind: skip_report.sh fails outside CI, where it lists: $(cat "$dir/report.dev")"
  elif [ "$kind" != left_out ] && ! grep -q '^fleet\.odd (' "$dir/report.dev"; then
    fail_later "$kind: skip_report.sh outside CI does not list fleet.odd: $(cat "$dir/report.dev")"
  else
    echo "$kind: under CI=true, $(tail -n 1 "$dir/report")"
  fi
}

run skipped <<'EOF'
add_avx2check_test(NAME fleet.odd COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/odd.sh)
EOF
check skipped
run disabled <<'EOF'
add_avx2check_test(NAME fleet.odd COMMAND sh -c "exit 0")
set_tests_properties(fleet.odd PROPERTIES DISABLED ON)
EOF
check disabled
run maker_failed <<'EOF'
add_avx2check_test(NAME fleet.maker COMMAND sh -c "exit 1" SCRATCH_BUILD thing)
add_avx2check_test(NAME fleet.odd COMMAND sh -c "exit 0" USES_BUILD thing)
EOF
check maker_failed
run file_missing <<'EOF'
add_avx2check_test(NAME fleet.odd COMMAND sh -c "exit 0")
set_tests_properties(fleet.odd PROPERTIES REQUIRED_FILES /nonexistent/avx2check-required-file)
EOF
check file_missing
run program_missing <<'EOF'
add_avx2check_test(NAME fleet.odd COMMAND /nonexistent/avx2check-test-program)
EOF
check program_missing
run left_out -E odd <<'EOF'
add_avx2check_test(NAME fleet.odd COMMAND sh -c "exit 0")
EOF
check left_out

# Every test passed: the report passes under CI=true.
run passed <<'EOF'
add_avx2check_test(NAME fleet.odd COMMAND sh -c "exit 0")
EOF
if CI=true sh "$report" "$tmp/passed/build" "$tmp/passed/ctest.out" >"$tmp/passed/report" 2>&1; then
  echo "passed: $(tail -n 1 "$tmp/passed/report")"
else
  fail_later "skip_report.sh fails a run where every test passed: $(cat "$tmp/passed/report")"
fi

# A skip code other than 77, set by hand: every failing test would be
# "Skipped", and a run where every test passed must still fail.
echo 'set_tests_properties(fleet.odd PROPERTIES SKIP_RETURN_CODE 1)' >>"$tmp/passed/fleet/CMakeLists.txt"
cmake "$tmp/passed/build" >"$tmp/passed/cmake.log" 2>&1 || fail "the scratch project passed did not configure again"
if CI='' sh "$report" "$tmp/passed/build" "$tmp/passed/ctest.out" >"$tmp/passed/report" 2>&1 ||
  ! grep -q 'fleet\.odd (1)' "$tmp/passed/report"; then
  fail_later "skip_report.sh does not fail on fleet.odd's skip code 1: $(cat "$tmp/passed/report")"
else
  echo "skip code 1: $(cat "$tmp/passed/report")"
fi
exit $status
