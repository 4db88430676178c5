"""Every part of a document or file that a test reads says so, and names
the test, on a marker line above it; and no marker names a test that no
longer reads what lies under it.

    read_parts.py SOURCE_DIR CTEST BUILD_DIR

READS is the list of what the tests read. Each row is a file of the sources,
the words of the part read (the first line that holds them), the file of
the suite that reads it and the words by which it finds or checks that part,
and the readers: test names, and a file of tests/lib for a helper that every
test calling it runs. A row whose part has words "" is the whole file, and
its marker is among the file's first lines. Each row must hold:

- the part is in the file, and the reader still holds its words;
- each test named is a test of this build (ctest -N in BUILD_DIR);
- a marker names each reader, in the lines just above the part: from the
  line above it up to the first blank line (in the manual page's source, up
  to the first line that starts a paragraph or section).

A marker is a line "<!-- read by READER, READER: what -->" in Markdown,
'.\\" read by READER: what' in the manual page's source, "# read by READER:
what" in a CMake file, or, in a Markdown comment, "the test READER" (as the
generator writes at the top of doc/processors.md). Every marker of the
documents (README.md, doc/*, examples/**/README.md) and of the rows' files
must name the readers of the rows it stands above, and no other: a reader that
no longer reads the part, or a part no longer read, fails here until the
marker, and the row, go with it.
"""

import glob
import os
import re
import subprocess
import sys

LIB_COMMON = "tests/lib/sh/common.sh"
SOURCES_ONLY = "cmake/package/install.cmake"  # the build's copy of README.md that ships

READS = [
    # README.md: the manual page says what README.md says, word for word;
    # the first place README.md says it is the one read.
    ("README.md", '{"avx2_compatible":true}', "tests/doc/man_page.sh", "'\\{\"avx2_compatible\":true\\}'",
     ["doc.man_page"]),
    ("README.md", '{"avx2_compatible":false}', "tests/doc/man_page.sh", "'\\{\"avx2_compatible\":false\\}'",
     ["doc.man_page"]),
    ("README.md", "The processor is asked with the CPUID instruction", "tests/doc/man_page.sh",
     "'the CPUID instruction \\(leaves [^)]*\\) and the operating system with XGETBV \\(XCR0\\)'",
     ["doc.man_page"]),
    ("README.md", "- the processor reports AVX", "tests/doc/man_page.sh", "'the processor reports [^;]*;'",
     ["doc.man_page"]),
    ("README.md", "- the processor reports AVX", "tests/doc/features.sh", "'the processor reports [^;]*;'",
     ["doc.features"]),
    ("README.md", "- the operating system has enabled XSAVE", "tests/doc/man_page.sh",
     "'the operating system has enabled XSAVE [^.]*\\.'", ["doc.man_page"]),
    ("README.md", "- the operating system has enabled XSAVE", "tests/doc/features.sh",
     "'the operating system has enabled XSAVE[^.]*\\.'", ["doc.features"]),
    ("README.md", "followed by a line end (LF", "tests/doc/man_page.sh", "'followed by a line end \\([^)]*\\)\\.'",
     ["doc.man_page"]),
    ("README.md", "- Nothing on standard error, ever.", "tests/doc/man_page.sh",
     "'Nothing[^.]* standard error[^.]*\\.'", ["doc.man_page"]),
    ("README.md", "- Exit status 0, always,", "tests/doc/man_page.sh", "exit_pattern='Exit status 0, always,",
     ["doc.man_page"]),
    ("README.md", "- No arguments, environment variables", "tests/doc/man_page.sh",
     "'No arguments[^.]* are read\\. Any arguments[^.]*\\.'", ["doc.man_page"]),
    ("README.md", 'if [ "$(avx2check)" =', "tests/doc/man_page.sh", "sh '\\$\\(avx2check\\)'",
     ["doc.man_page"]),
    ("README.md", "  exec ./myprogram-x86-64-v3", "tests/doc/documents.py", '"exec ./myprogram-x86-64-v3"',
     ["doc.runs.README.md"]),
    # what the README that ships leaves out; package.archive checks what ships
    ("README.md", "<!-- sources only -->", SOURCES_ONLY, '"<!-- sources only -->\\n"', ["package.archive"]),
    ("README.md", "<!-- end of sources only -->", SOURCES_ONLY, '"<!-- end of sources only -->\\n"',
     ["package.archive"]),
    ("README.md", "<!-- in the release: ", SOURCES_ONLY, '"<!-- in the release: ', ["package.archive"]),
    # and the second such part, further down
    ("README.md", "The two workflows make the two archives,", SOURCES_ONLY, '"<!-- sources only -->\\n"',
     ["package.archive"]),
    ("README.md", "<!-- in the release: The sources", SOURCES_ONLY, '"<!-- in the release: ', ["package.archive"]),
    ("README.md", "<!-- in the release: The recipes below", "tests/package/archive.sh",
     "source archive `avx2check-<version>", ["package.archive"]),
    # the fleet's lines, each found in its section
    ("README.md", "### Across many machines", "tests/fleet/facter.sh", '"Across many machines"', ["fleet.facter"]),
    ("README.md", "### Across many machines", "tests/fleet/puppet.sh", '"Across many machines"', ["fleet.puppet"]),
    ("README.md", "### Across many machines", "tests/fleet/census.sh", '"Across many machines"', ["fleet.census"]),
    ("README.md", "install -D -m 0755 avx2check /etc/facter/facts.d/avx2check", "tests/fleet/facter.sh",
     "'^install .*facter avx2_compatible'", ["fleet.facter"]),
    ("README.md", "install -D -m 0755 avx2check myapp/facts.d/avx2check", "tests/fleet/puppet.sh",
     "'^install .*puppet apply'", ["fleet.puppet"]),
    ("README.md", "./avx2check-census --tool", "tests/fleet/census.sh", "'^\\./avx2check-census '",
     ["fleet.census"]),
    # the manual page, read whole
    ("doc/avx2check.1.in", "", "tests/doc/page_form.sh", '"NAME,SYNOPSIS,DESCRIPTION,OUTPUT,EXIT STATUS,',
     ["doc.man_page"]),
    ("doc/avx2check-explain.1.in", "", "tests/doc/page_form.sh", '"NAME,SYNOPSIS,DESCRIPTION,OUTPUT,EXIT STATUS,',
     ["doc.explain_page"]),
    ("doc/avx2check.1.in", "", "tests/doc/features.sh", 'check_words "the manual page"', ["doc.features"]),
    # doc/platforms.md
    ("doc/platforms.md", "## Debian packages", "tests/debian/package.sh", '"Debian packages"', ["debian.package"]),
    ("doc/platforms.md", "## Debian packages", "tests/lib/sh/documented_files.sh",
     'markdown fence "$1" "$2" text', ["debian.package"]),
    ("doc/platforms.md", "avx2check:", "tests/lib/sh/documented_files.sh", 'markdown fence "$1" "$2" text',
     ["debian.package"]),
    ("doc/platforms.md", "## RPM packages", "tests/rpm/build.sh", '"RPM packages"', ["rpm.build"]),
    ("doc/platforms.md", "## RPM packages", "tests/lib/sh/documented_files.sh",
     'markdown fence "$1" "$2" text', ["rpm.build"]),
    ("doc/platforms.md", "git archive --format=tar.gz", "tests/package/source_archive.sh", "'^git archive '",
     ["package.source_archive"]),
    ("doc/platforms.md", "sha256sum avx2check-<version>.tar.gz ", "tests/package/source_archive.sh",
     "'^sha256sum [^-]'", ["package.source_archive"]),
    # doc/library.md
    ("doc/library.md", "```cmake", "tests/doc/documents.py", '"blocks_as_files": {"cmake": "myapp/CMakeLists.txt"}',
     ["doc.runs.doc/library.md"]),
    ("doc/library.md", "## The bits behind the verdict", "tests/doc/features.sh",
     '"The bits behind the verdict" where bits', ["doc.features"]),
    ("doc/library.md", "| where ", "tests/doc/features.sh", '"The bits behind the verdict" where bits',
     ["doc.features"]),
    ("doc/library.md", "## What is installed where", "tests/lib/bin/installed_files.py",
     'HEADING = "What is installed where"', ["install.layout", "package.archive"]),
    ("doc/library.md", "| file ", "tests/lib/bin/installed_files.py", 'HEADER = ["file", "what"]',
     ["install.layout", "package.archive"]),
    ("doc/processors.md", "", "tests/doc/processors.sh", 'diff -u "$doc" "$tmp/processors.md"',
     ["doc.processors"]),
    ("examples/ansible/README.md", "```ini", "tests/doc/documents.py", '"blocks_as_files": {"ini": "inventory.ini"}',
     ["doc.runs.examples/ansible/README.md"]),
    ("examples/ansible/README.md", "## Removing it", "tests/fleet/ansible.sh", '"Removing it" sh', ["fleet.ansible"]),
    ("examples/ansible/README.md", "## With ansible-pull", "tests/fleet/ansible.sh", '"With ansible-pull"',
     ["fleet.ansible"]),
    # the commit's time and id that git archive writes into the sources
    ("cmake/release/time.cmake", 'set(avx2check_commit_time "$Format:%ct$")', LIB_COMMON,
     's/^set(avx2check_commit_time "[0-9]*")$/', [LIB_COMMON]),
    ("cmake/release/time.cmake", 'set(avx2check_commit "$Format:%H$")', LIB_COMMON,
     's/^set(avx2check_commit "[0-9a-f]*")$/', [LIB_COMMON]),
    ("cmake/release/time.cmake", 'set(avx2check_commit "$Format:%H$")', "tests/package/archive.sh",
     's/^set(avx2check_commit "', ["package.archive"]),
    # add_avx2check_test's usage, written once, against what the function takes
    ("tests/lib/cmake/add_test.cmake", "#   add_avx2check_test(NAME folder.name COMMAND", "tests/harness/registration.sh",
     "'/^#   add_avx2check_test(/,/^#$/p'", ["harness.registration"]),
    ("tests/lib/cmake/add_test.cmake", "cmake_parse_arguments(PARSE_ARGV 0 arg", "tests/harness/registration.sh",
     "'/cmake_parse_arguments(PARSE_ARGV/,/\")$/p'", ["harness.registration"]),
    ("tests/lib/cmake/add_test.cmake", "see its usage at the top of tests/lib/cmake/add_test.cmake",
     "tests/harness/registration.sh", "'usage at the top of tests/lib/cmake/add_test.cmake'",
     ["harness.registration"]),
    # the contributor's loop: what the documents say it runs, against the quick preset
    ("README.md", "Before each commit, the contributor's loop", "tests/harness/quick_set.sh", "before each commit",
     ["harness.quick_set"]),
    ("doc/testing.md", "The contributor's loop, before each commit", "tests/harness/quick_set.sh",
     "before each commit", ["harness.quick_set"]),
]
WHOLE_FILE_LINES = 10
READERS = r"[A-Za-z0-9_./-]+(?:(?:, | and )[A-Za-z0-9_./-]+)*"
MARKER = re.compile(r"^(?:<!--|\.\\\"|#)\s*read by (" + READERS + r"):")
IN_COMMENT = re.compile(r"\bthe test (" + READERS + r")\b")
ROFF_BREAK = re.compile(r"^\.(?:TH|SH|SS|PP|LP|P|IP|TP|RS|RE)\b")

problems = []


def problem(message):
    problems.append(message)
    print("FAIL: " + message, file=sys.stderr)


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


def main():
    source_dir, ctest, build_dir = sys.argv[1:4]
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
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
