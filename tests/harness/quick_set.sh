#!/bin/sh
# The contributor's loop runs what the documents say it runs, and the set
# is written once, in the quick test preset's label filter
# (CMakePresets.json): README.md's and doc/testing.md's paragraphs on the
# loop (the one that says "before each commit") name, as code, exactly the
# labels of that filter, the folders and "quick", and each is a folder of
# tests/ or "quick"; doc/testing.md's names, as code, exactly the tests of
# this build labelled quick (ctest --show-only=json-v1). A label dropped from
# the filter, or a test's LABELS quick, fails until the documents say so.
#
#   quick_set.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$2
# shellcheck source=SCRIPTDIR/../lib/sh/common.sh
. "$(dirname "$0")/../lib/sh/common.sh"
# shellcheck source=SCRIPTDIR/../lib/sh/markdown.sh
. "$(dirname "$0")/../lib/sh/markdown.sh"
require_tools ctest:cmake
ctest --test-dir "$build" --show-only=json-v1 >"$tmp/tests.json" 2>"$tmp/ctest.err" || {
  cat "$tmp/ctest.err" >&2
  fail "ctest cannot list the tests of $build"
}
"$markdown_python" -c '
import json, os, re, sys
sys.path.insert(0, sys.argv[1])
import markdown
src = sys.argv[2]

presets = json.load(open(os.path.join(src, "CMakePresets.json")))["testPresets"]
quick = [p for p in presets if p["name"] == "quick"]
if len(quick) != 1:
    sys.exit("FAIL: CMakePresets.json has no one test preset quick")
pattern = quick[0].get("filter", {}).get("include", {}).get("label", "")
match = re.fullmatch(r"\^\(([\w|]+)\)\$", pattern)
if not match:
    sys.exit("FAIL: the quick preset'"'"'s label filter {!r} is not ^(label|...)$, which this test reads".format(pattern))
labels = set(match.group(1).split("|"))
print("the quick preset runs the labels " + ", ".join(sorted(labels)))
failed = False
for label in sorted(labels - {"quick"}):
    if not os.path.isdir(os.path.join(src, "tests", label)):
        print("FAIL: the quick preset'"'"'s label {} is no folder of tests/".format(label), file=sys.stderr)
        failed = True
if "quick" not in labels:
    print("FAIL: the quick preset does not run the tests labelled quick", file=sys.stderr)
    failed = True

quick_tests = sorted(test["name"] for test in json.load(open(sys.argv[3]))["tests"]
                     for p in test.get("properties", []) if p["name"] == "LABELS" and "quick" in p["value"])

def loop_paragraph(document):
    """The code spans of the one paragraph of DOCUMENT on the loop."""
    tokens = markdown.tokens(markdown.read(os.path.join(src, document)))
    found = [tokens[i + 1] for i, token in enumerate(tokens[:-1]) if token.type == "paragraph_open"
             and re.search(r"contributor.s loop", tokens[i + 1].content, re.I)
             and re.search(r"before each commit", tokens[i + 1].content, re.I)]
    if len(found) != 1:
        sys.exit("FAIL: {} has {} paragraphs on the contributor'"'"'s loop that say \"before each commit\","
                 " where it must have one".format(document, len(found)))
    return [child.content for child in found[0].children if child.type == "code_inline"]

for document in ("README.md", "doc/testing.md"):
    spans = loop_paragraph(document)
    said = {span for span in spans if "." not in span}
    if said != labels:
        print("FAIL: {} says the loop runs {}, where the quick preset runs the labels {}".format(
            document, ", ".join(sorted(said)) or "no label as code", ", ".join(sorted(labels))), file=sys.stderr)
        failed = True
    else:
        print("{}: the loop runs {}".format(document, ", ".join(sorted(said))))
    if document == "doc/testing.md":
        named = sorted({span for span in spans if "." in span})
        if named != quick_tests:
            print("FAIL: {} names the tests labelled quick {}, where this build labels {}".format(
                document, ", ".join(named), ", ".join(quick_tests)), file=sys.stderr)
            failed = True
        else:
            print("{}: the tests labelled quick are {}".format(document, ", ".join(named)))
sys.exit(1 if failed else 0)
' "$(dirname "$markdown_reader")" "$src" "$tmp/tests.json"
