#!/bin/sh
# Shows that the program tests fail when the tool misbehaves. Each row is a
# stand-in for the tool, one behaviour of the catalogue (lib/sh/stand_in.sh).
# The program tests are added for every stand-in, as the suite adds them for
# the tool (tests/lib/cmake/program_tests.cmake), in a scratch project, and
# run with CTest; each must give the row's result.
#
#   rejects_bad_output.sh TESTS_DIR GENERATOR
#
# Exit status: 0 every test gave the row's result, 1 otherwise.
set -u
tests=$1
generator=$2
helpers='stand_in'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

# The stand-ins sit in a folder whose name has a space. Those named .exe play
# the Windows build (their line must end in CR LF) and run through a runner
# of two words, the second a script in that folder.
dir="$tmp/stand ins"
mkdir "$dir"
printf '#!/bin/sh\nexec sh "$@"\n' >"$dir/run it.sh"

# A stand-in's name is its behaviour; one named .exe plays the Windows build.
# Result columns: pass, fail, or "-" where the answer depends on this
# machine (agrees_with_loader compares a well-formed verdict with it).
rows='
# stand-in                       output  arguments  redirect  stdin  agrees_with_loader
  true_line                      pass    pass       pass      pass   -
  false_line                     pass    pass       pass      pass   -
  true_line.exe                  pass    pass       pass      pass   -
  true_then_junk                 fail    fail       fail      fail   fail
  no_line_end                    fail    fail       fail      fail   fail
  true_twice                     fail    fail       fail      fail   fail
  other_line_end                 fail    fail       fail      fail   fail
  other_line_end.exe             fail    fail       fail      fail   fail
  nothing                        fail    fail       fail      fail   fail
  bare_word                      fail    fail       fail      fail   fail
  json_with_a_space              fail    fail       fail      fail   fail
  noise_on_stderr                fail    fail       fail      fail   fail
  noise_on_stderr.exe            fail    fail       fail      fail   fail
  true_exit_1                    fail    fail       fail      fail   fail
  true_exit_3.exe                fail    fail       fail      fail   fail
  verdict_follows_arguments      pass    fail       pass      pass   -
  junk_with_arguments            pass    fail       pass      pass   -
  reads_stdin                    pass    pass       pass      fail   -
  reads_stdin.exe                pass    pass       pass      fail   -
'

table_rows "$rows" "$tmp/rows"
project=$tmp/project
mkdir "$project"
{
  echo 'cmake_minimum_required(VERSION 3.25)'
  echo 'project(stand_ins NONE)'
  echo 'enable_testing()'
  echo "include(\"$tests/lib/cmake/program_tests.cmake\")"
} >"$project/CMakeLists.txt"
: >"$tmp/expected"
while read -r name output arguments redirect stdin loader; do
  stand_in "$dir/$name" "${name%.exe}"
  case $name in
    *.exe) runner="sh \"$dir/run it.sh\"" ;;
    *) runner= ;;
  esac
  echo "add_program_tests($name \"$dir/$name\" $runner)" >>"$project/CMakeLists.txt"
  printf '%s.output %s\n%s.arguments %s\n%s.redirect %s\n%s.stdin %s\n%s.agrees_with_loader %s\n' "$name" "$output" \
    "$name" "$arguments" "$name" "$redirect" "$name" "$stdin" "$name" "$loader" >>"$tmp/expected"
done <"$tmp/rows"

cmake -S "$project" -B "$project/build" -G "$generator" >"$tmp/log" 2>&1 || {
  cat "$tmp/log" >&2
  fail "the scratch project of stand-ins did not configure"
}
# One line a test: its name and how it ended (Passed, Failed, Skipped...).
ctest --test-dir "$project/build" -j 4 --output-on-failure >"$tmp/ctest" 2>&1
sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) [ .]*\**\([A-Za-z]*\).*/\1 \2/p' "$tmp/ctest" >"$tmp/results"

failed=0
while read -r test expected; do
  got=$(awk -v test="$test" '$1 == test { print $2 }' "$tmp/results")
  case $got in
    Passed) got=pass ;;
    Failed) got=fail ;;
    '') got="not run" ;;
  esac
  [ "$expected" = - ] && [ "$got" != "not run" ] && continue
  if [ "$got" = "$expected" ]; then
    echo "$test: $got, as it must"
  else
    echo "$test: $got, but it must $expected"
    failed=1
  fi
done <"$tmp/expected"
if [ "$failed" != 0 ]; then
  echo "CTest said:"
  cat "$tmp/ctest"
fi
exit $failed
