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

A test, a helper of tests/lib or a test's own helper asks for a part by
writing its name out, in one of these forms (FILE is any one word, a
quoted one included):

    markdown VERB FILE NAME        a shell script (tests/lib/sh/markdown.sh)
    markdown.FUNCTION(..., "NAME"  a Python one, its first string argument
    part="NAME"                    a Python table's row, or a keyword
    part: NAME                     a script that finds the marker itself

A part no test asks for any more fails here until its marker goes; a name
asked for and marked nowhere fails until the test or the marker is mended.
"""

import collections
import glob
import os
import re
import subprocess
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
    """[(name, marker's line)] of the file's parts; a marker the reader
    refuses is a problem here."""
    if not re.search(r"(?m)^(?:<!--|\.\\\"|#)\s*part:", text):
        return []
    try:
        return [(name, marker + 1) for name, marker, _, _ in markdown.parts(text, path)]
    except SystemExit:  # the reader said why, on standard error
        problem("{}: a marker the reader refuses (above)".format(path))
        return []


def main():
    source_dir = sys.argv[1]
    if len(sys.argv) > 3:
        legacy_main(*sys.argv[1:4])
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


LIB_COMMON = "tests/lib/sh/common.sh"
SOURCES_ONLY = "cmake/package/install.cmake"  # the build's copy of README.md that ships

READS = [
]
WHOLE_FILE_LINES = 10
READERS = r"[A-Za-z0-9_./-]+(?:(?:, | and )[A-Za-z0-9_./-]+)*"
MARKER = re.compile(r"^(?:<!--|\.\\\"|#)\s*read by (" + READERS + r"):")
IN_COMMENT = re.compile(r"\bthe test (" + READERS + r")\b")
ROFF_BREAK = re.compile(r"^\.(?:TH|SH|SS|PP|LP|P|IP|TP|RS|RE)\b")

def markers(path, lines):
    """{line number: [reader, ...]} of the file's markers."""
    found = {}
    comment = False
    for number, line in enumerate(lines, 1):
        marked = MARKER.match(line)
        if marked:
            found[number] = re.split(r", | and ", marked.group(1))
        elif path.endswith(".md"):
            opened = comment or "<!--" in line
            inside = IN_COMMENT.search(line) if opened else None
            if inside:
                found[number] = re.split(r", | and ", inside.group(1))
            comment = opened and "-->" not in line
    return found


def above(path, lines, number, found):
    """The markers in the lines above line NUMBER, up to where its block starts."""
    numbers = []
    for at in range(number - 1, 0, -1):
        line = lines[at - 1]
        if at in found:
            numbers.append(at)
        elif not line.strip() or (path.endswith(".in") and ROFF_BREAK.match(line)):
            break
    return numbers


def legacy_main(source_dir, ctest, build_dir):
    """For a moment, while the markers move to names: the rows below."""
    if not READS:
        return
    listing = subprocess.run([ctest, "--test-dir", build_dir, "-N"], stdout=subprocess.PIPE, text=True)
    tests = set(re.findall(r"Test +#\d+: (\S+)", listing.stdout))
    if listing.returncode != 0 or not tests:
        print("FAIL: ctest -N lists no tests in " + build_dir, file=sys.stderr)
        sys.exit(1)

    files = {}

    def text(path):
        if path not in files:
            with open(os.path.join(source_dir, path)) as opened:
                files[path] = opened.read().splitlines()
        return files[path]

    documents = ["README.md"] + sorted(glob.glob("doc/*", root_dir=source_dir)) + sorted(
        glob.glob("examples/**/README.md", root_dir=source_dir, recursive=True))
    covered = {}  # (file, marker line): readers of the rows under it
    for path, words, reader, reader_words, readers in READS:
        lines = text(path)
        where = path
        if reader_words not in "\n".join(text(reader)):
            problem("{} no longer holds {}: if {} no longer reads {}'s \"{}\", its marker there goes, and its "
                    "row in tests/lint/read_parts.py".format(reader, reader_words, ", ".join(readers), path,
                                                           words or "whole file"))
        for name in readers:
            if name.startswith("tests/"):
                if name != reader:
                    problem("{}: the helper {} is not the row's reader, {}".format(path, name, reader))
            elif name not in tests:
                problem("{}: no test {} in this build, which a row says reads it".format(path, name))
        if words:
            number = next((n for n, line in enumerate(lines, 1) if words in line), None)
            if number is None:
                problem("{} no longer holds \"{}\", which {} reads: the row in tests/lint/read_parts.py goes "
                        "with it".format(path, words, ", ".join(readers)))
                continue
            where = "{} line {}".format(path, number)
            numbers = above(path, lines, number, markers(path, lines))
        else:
            numbers = [n for n in markers(path, lines) if n <= WHOLE_FILE_LINES]
        named = {name for n in numbers for name in markers(path, lines)[n]}
        for name in readers:
            if name not in named:
                problem("{} (\"{}\") is read by {} ({}), and no marker above it says so: \"read by {}: ...\""
                        .format(where, words or "the whole file", name, reader, name))
        for n in numbers:
            covered.setdefault((path, n), set()).update(readers)

    for path in sorted(set(documents) | {row[0] for row in READS}):
        if not os.path.isfile(os.path.join(source_dir, path)):
            continue
        for number, names in sorted(markers(path, text(path)).items()):
            readers = covered.get((path, number), set())
            for name in names:
                if name not in readers:
                    problem("{} line {}: the marker names {}, and nothing under it is read by {} any more "
                            "(no row of tests/lint/read_parts.py)".format(path, number, name, name))
    print("{} parts read, each under a marker naming its readers; {} markers".format(
        len(READS), len(covered)))


if __name__ == "__main__":
    main()
