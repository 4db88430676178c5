"""Every other list of the requirements' names gives them, in order, as the
probe's one table does (requirement_names prints it): the public headers'
comments, the suite's own table (tests/lib/cpp/required_features.hpp, as
required_features prints it), the unit tests' and the JSON check's lists,
glibc's loader's reading of the CPUID words, and the census's list of the
names it takes. A name left out, added or moved fails here, named with the
file that holds it.

    requirement_names.py NAMES_PRINTER FEATURES_PRINTER SOURCE_DIR
"""
import re
import subprocess
import sys

printer, features_printer, src = sys.argv[1:4]
table = [row.split("\t") for row in subprocess.run([printer], check=True, capture_output=True,
                                                    text=True).stdout.splitlines()]
names = [name for name, _ in table]
cpuid_names = [name for name, by in table if not name.startswith("XCR0.")]
print("the probe's table: " + " ".join(names))
if len(names) < 18 or len(set(names)) != len(names):
    sys.exit("FAIL: the printer gives no table of distinct names: %s" % names)

NAME = re.compile(r"XCR0\.[A-Z]+|[A-Z][A-Z0-9]*(?:\.[0-9])?")
NOT_NAMES = {"CPUID", "OS", "XCR0"}


QUOTED = re.compile(r'"([^"]*)"')


def listed(path, start, end, quoted):
    """The names in PATH between the first match of START and the next of END:
    the quoted strings there in code, the names in a comment's words."""
    text = open("%s/%s" % (src, path), encoding="utf-8").read()
    found = re.search(start, text)
    if not found:
        return None
    rest = text[found.end():]
    stop = re.search(end, rest)
    region = rest[:stop.start()] if stop else rest
    if quoted:
        return QUOTED.findall(region)
    return [n for n in NAME.findall(region) if n not in NOT_NAMES]


# Each list: the file, where it starts and ends, whether its names are
# quoted strings, and the names it must give.
LISTS = [
    ("probe/include/avx2check/probe.hpp", r"always in this order:", r"The names are", False, names),
    ("probe/include/avx2check/probe.h", r"always in this order:", r"Asks", False, names),
    ("tests/unit/missing_test.cpp", r"every_name = \{", r"\};", True, names),
    ("tests/unit/explain_json.py", r"\nORDER = \[", r"\]", True, names),
    ("tests/emulated/loader_missing.py", r"\nFEATURES = \[", r"\n\]", True, cpuid_names),
    ("examples/census/avx2check-census", r'split\("', r'", names, " "\)', False, names),
]
failed = False
for path, start, end, quoted, expected in LISTS:
    found = listed(path, start, end, quoted)
    if found is None:
        print("FAIL: %s no longer has its list of the names (%s)" % (path, start))
        failed = True
    elif found != expected:
        print("FAIL: %s lists %s, not the table's %s" % (path, " ".join(found), " ".join(expected)))
        failed = True
    else:
        print("%s: in step" % path)

# The suite's own table: XCR0's bits by their state components' names.
rows = subprocess.run([features_printer], check=True, capture_output=True, text=True).stdout.splitlines()
suite = [("XCR0." if where == "XCR0" else "") + name for where, _, name, _ in (r.split("\t") for r in rows)]
if suite != names:
    print("FAIL: tests/lib/cpp/required_features.hpp lists %s, not the table's %s" % (" ".join(suite), " ".join(names)))
    failed = True
else:
    print("tests/lib/cpp/required_features.hpp: in step")
sys.exit(1 if failed else 0)
