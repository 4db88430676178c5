#!/bin/sh
# Every test of this build that installs it (cmake --install, or cpack,
# which installs before it packs) holds the CTest lock install_manifest, so
# that no two rewrite its install_manifest.txt at once: read from the
# tests CTest has registered (ctest --show-only=json-v1), a test whose
# command is handed this build's folder and whose script runs one of the
# two must have the lock among its RESOURCE_LOCK, but for the few that a
# table below names with the reason (their scripts install another build).
# Fails too when no test is found to install the build, which would leave
# the check with nothing to see.
#
#   install_lock.sh BUILD_DIR TESTS_DIR
set -eu
build=$1
tests=$2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools ctest:cmake python3:python3
ctest --test-dir "$build" --show-only=json-v1 >"$tmp/tests.json" 2>"$tmp/ctest.err" || {
  cat "$tmp/ctest.err" >&2
  fail "ctest cannot list the tests of $build"
}
python3 -c '
import json, os, re, sys
build, tests_dir = os.path.realpath(sys.argv[2]), os.path.realpath(sys.argv[3])
# A line of a script that runs either (not a comment): the words written so
# that this file, which names them, is not taken for one.
installs = re.compile(r"(^|[\s;&|(])(cmake\s+--instal[l]|cpac[k])\s")
# Tests whose script installs, but not this build, and why.
elsewhere = {
    "consumer.subdirectory": "the script installs in its installed mode alone",
    "package.source_archive": "it packs the build of its unpacked archive; this build is asked only for a source"
                              " package, which it refuses",
}
found, unlocked = [], []
for test in json.load(open(sys.argv[1]))["tests"]:
    command = [os.path.realpath(word) if word.startswith("/") else word for word in test.get("command", [])]
    if build not in command:
        continue
    scripts = [word for word in command if word.startswith(tests_dir + "/") and re.search(r"\.(sh|py)$", word)]
    if not scripts:
        continue
    with open(scripts[0]) as script:
        if not any(installs.search(line) for line in script if not line.lstrip().startswith("#")):
            continue
    if test["name"] in elsewhere:
        continue
    locks = [lock for p in test.get("properties", []) if p["name"] == "RESOURCE_LOCK" for lock in p["value"]]
    found.append(test["name"])
    if "install_manifest" not in locks:
        unlocked.append("{} ({})".format(test["name"], os.path.relpath(scripts[0], tests_dir)))
if not found:
    sys.exit("FAIL: no test of {} installs it, as far as their scripts show: the check sees nothing".format(build))
if unlocked:
    sys.exit("FAIL: these tests install {} without the lock install_manifest (say INSTALLS_BUILD): {}".format(
        build, ", ".join(unlocked)))
print("each test that installs this build holds the lock install_manifest: " + ", ".join(found))
' "$tmp/tests.json" "$build" "$tests"
