"""The parts of the sources that tests read are marked by name, and the
tests ask for them by that name alone: no test copies the words it looks
for, and no marker says which test reads it.

    read_parts.py SOURCE_DIR

How a part is marked, and what it spans, is the header of
tests/lib/bin/markdown.py, the reader that finds it. Here:

- every marker of the sources is well formed and marks a part of its own
  (not nothing, not another marker), and each name marks one part of the
  whole sources, so that a name alone says which part a test reads;
- every name a test asks for is marked;
- every part marked is asked for by a test.

A script of tests/ (a test, or a helper of one) asks for a part by writing
its name out, on a line that is not a comment, in one of these forms (FILE
is any one word, a quoted one included):

    markdown VERB FILE NAME        a shell script (tests/lib/sh/markdown.sh)
    markdown.FUNCTION(..., "NAME"  a Python one, its first string argument
    part="NAME"                    a Python table's row, or a keyword
    part: NAME                     a script that finds the marker itself

A part no test asks for any more fails here until its marker goes; a name
asked for and marked nowhere fails until the test or the marker is mended.
"""

import collections
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib", "bin"))
import markdown  # noqa: E402 (tests/lib/bin/markdown.py: what a marker is, and what it marks)

# Files that write markers as examples of them, not as markers: the reader,
# its own test (on a document of its own) and this check.
EXAMPLES = {"tests/lib/bin/markdown.py", "tests/harness/markdown_reader.py", "tests/lint/read_parts.py"}
WORD = r'(?:"[^"\n]*"|\S+)'
REQUESTS = [
    re.compile(r"\bmarkdown (?:part|line|fence|table) " + WORD + r" (" + markdown.NAME + r")(?=[\s;)|]|$)"),
    re.compile(r"\bmarkdown\.\w+\((?:[^()\"=]*?,\s*)?\"(" + markdown.NAME + r")\""),
    re.compile(r"\bpart=\"(" + markdown.NAME + r")\""),
    re.compile(r"\bpart: (" + markdown.NAME + r")\b"),
]

problems = []


def problem(message):
    problems.append(message)
    print("FAIL: " + message, file=sys.stderr)


def source_files(source_dir):
    """The files of the sources, relative to SOURCE_DIR: no .git, and no
    build folder at the top."""
    for folder, subfolders, names in os.walk(source_dir):
        relative = os.path.relpath(folder, source_dir)
        if relative == ".":
            subfolders[:] = [name for name in subfolders if name != ".git" and not name.startswith("build")]
        subfolders.sort()
        for name in sorted(names):
            path = os.path.normpath(os.path.join(relative, name))
            if path not in EXAMPLES:
                yield path


def read(source_dir, path):
    with open(os.path.join(source_dir, path), encoding="utf-8", errors="replace") as opened:
        return opened.read()


def marked_parts(path, text):
    """[(name, marker's line)] of the file's parts (in Markdown a marker
    may be indented, in a list item); a marker the reader refuses is a
    problem here."""
    if not re.search(r"(?m)^[ \t]*(?:<!--|\.\\\"|#)\s*part:", text):
        return []
    try:
        return [(name, marker + 1) for name, marker, _, _ in markdown.parts(text, path)]
    except SystemExit:  # the reader said why, on standard error
        problem("{}: a marker the reader refuses (above)".format(path))
        return []


def main():
    source_dir = sys.argv[1]
    marked = collections.defaultdict(list)  # name: ["FILE line N", ...]
    asked = collections.defaultdict(set)  # name: {file asking}
    for path in source_files(source_dir):
        text = read(source_dir, path)
        for name, line in marked_parts(path, text):
            marked[name].append("{} line {}".format(path, line))
        if path.startswith("tests/") and path.endswith((".sh", ".py")):
            for line in text.splitlines():
                if line.lstrip().startswith("#"):
                    continue
                for request in REQUESTS:
                    for name in request.findall(line):
                        asked[name].add(path)

    for name, places in sorted(marked.items()):
        if len(places) > 1:
            problem("the part {} is marked {} times ({}): a name marks one part of the sources".format(
                name, len(places), ", ".join(places)))
        if name not in asked:
            problem("{}: the part {} is marked, and no test asks for it: its marker goes, or a test reads "
                    "it by that name".format(places[0], name))
    for name, readers in sorted(asked.items()):
        if name not in marked:
            problem("{} ask{} for the part {}, which no file of the sources marks".format(
                ", ".join(sorted(readers)), "s" if len(readers) == 1 else "", name))
    for name, places in sorted(marked.items()):
        print("{}: {}, read by {}".format(name, ", ".join(places), ", ".join(sorted(asked.get(name, ["nothing"])))))
    print("{} parts marked, {} names asked for".format(len(marked), len(asked)))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
