#!/bin/sh
# Checks a run of a build's tests from outside CTest, which cannot check
# itself: a test that fails with the code CTest takes as a skip is reported
# "Skipped", and so would be a test that checked the skip code.
#
#   skip_report.sh BUILD_DIR CTEST_OUTPUT
#
# BUILD_DIR: the build whose tests ran; CTEST_OUTPUT: what CTest printed
# (cmake --workflow's or ctest's standard output). Fails when a test of the
# build has a skip code other than 77, the code tests/lib/sh/common.sh's skip
# returns, and, under CI=true, when the run reports a test skipped or not
# run: there nothing may be skipped, whatever made it so. Elsewhere the
# skipped tests are listed.
set -u
build=$1
output=$2
# shellcheck source=SCRIPTDIR/../sh/common.sh
. "$(dirname "$0")/../sh/common.sh"
require_tools ctest:cmake python3:python3
[ -f "$output" ] || fail "no output of CTest in $output"

ctest --test-dir "$build" --show-only=json-v1 >"$tmp/tests.json" 2>"$tmp/ctest.err" || {
  cat "$tmp/ctest.err" >&2
  fail "ctest cannot list the tests of $build"
}
python3 -c '
import json, sys
tests = json.load(open(sys.argv[1]))["tests"]
if not tests:
    sys.exit("FAIL: " + sys.argv[2] + " has no tests")
wrong = []
for test in tests:
    codes = [p["value"] for p in test.get("properties", []) if p["name"] == "SKIP_RETURN_CODE"]
    if codes != [77]:
        wrong.append("{} ({})".format(test["name"], codes[0] if codes else "none"))
if wrong:
    sys.exit("FAIL: {} of {} tests have a skip code other than 77, which a failing test may return: {}{}".format(
        len(wrong), len(tests), ", ".join(wrong[:5]), ", ..." if len(wrong) > 5 else ""))
print("{} tests, each with the skip code 77".format(len(tests)))
' "$tmp/tests.json" "$build" || exit 1

# A result line ("  5/181 Test  #5: name ....***Skipped   0.01 sec") or the
# summary's list ("  5 - name (Skipped)", "(Not Run)", "(Disabled)").
grep -E '\*\*\*(Skipped|Not Run)|\((Skipped|Not Run|Disabled)\)$' "$output" >"$tmp/skipped"
if [ ! -s "$tmp/skipped" ]; then
  echo "no test skipped"
elif [ "${CI:-}" = true ]; then
  cat "$tmp/skipped" >&2
  fail "under CI=true these tests were skipped or not run: nothing may be"
else
  echo "skipped (a failure under CI=true):"
  cat "$tmp/skipped"
fi
