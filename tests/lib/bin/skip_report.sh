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
# returns, and, under CI=true, when a test of the build did not pass in the
# run, whatever CTest calls its result (Skipped, Not Run, Disabled) or when
# the output has no result for it: there every test must run. Elsewhere the
# tests skipped or not run are listed.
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
import json, os, re, sys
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

# Each test'"'"'s result line ("  5/181 Test  #5: name ......   Passed    0.01 sec"):
# whatever CTest calls a result other than Passed ("***Skipped", "***Not
# Run", "***Not Run (Disabled)", or a word of a later CTest), and a test
# with no result line at all, is a test that did not pass.
results = {}
line = re.compile(r"^ *\d+/\d+ Test +#\d+: (\S+) [ .]*(.*?) +[0-9.]+ sec$")
with open(sys.argv[3], errors="replace") as output:
    for text in output:
        match = line.match(text.rstrip("\n"))
        if match:
            results[match.group(1)] = match.group(2).lstrip("*")
if os.environ.get("CI") == "true":
    unpassed = ["{} ({})".format(test["name"], results.get(test["name"], "no result"))
                for test in tests if results.get(test["name"]) != "Passed"]
    if unpassed:
        print("\n".join(unpassed), file=sys.stderr)
        sys.exit("FAIL: under CI=true every test must run and pass, and {} of {} did not: {}{}".format(
            len(unpassed), len(tests), ", ".join(unpassed[:5]), ", ..." if len(unpassed) > 5 else ""))
    print("every one of the {} tests ran and passed".format(len(tests)))
else:
    unpassed = ["{} ({})".format(name, result) for name, result in sorted(results.items())
                if result != "Passed" and not result.startswith("Failed")]
    if unpassed:
        print("not run or skipped (a failure under CI=true):\n" + "\n".join(unpassed))
    else:
        print("no test skipped or not run")
' "$tmp/tests.json" "$build" "$output"
