#!/bin/sh
# The contributor's loop runs what README.md says it runs, and the set is
# written once, in the quick test preset's label filter (CMakePresets.json):
# README.md's part contributor-loop, its paragraph on the loop, names, as
# code, exactly the labels of that filter, the folders and "quick", and
# each is a folder of tests/ or "quick". A label dropped from the filter
# fails until the README says so. (doc/testing.md points at the filter and
# copies none of it.)
#
#   quick_set.sh SOURCE_DIR
set -eu
src=$1
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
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

text = markdown.read(os.path.join(src, "README.md"))
loop = "\n".join(markdown.part(text, "contributor-loop", "README.md"))
said = {child.content for token in markdown.tokens(loop) if token.type == "inline"
        for child in token.children if child.type == "code_inline"}
if said != labels:
    print("FAIL: README.md says the loop runs {}, where the quick preset runs the labels {}".format(
        ", ".join(sorted(said)) or "no label as code", ", ".join(sorted(labels))), file=sys.stderr)
    failed = True
else:
    print("README.md: the loop runs " + ", ".join(sorted(said)))
sys.exit(1 if failed else 0)
' "$(dirname "$markdown_reader")" "$src"
