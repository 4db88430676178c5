"""No test names a fact of one release, and no document's command either:
the next release changes each, and a test or a command that spells one
out then fails, or, worse, passes on the old one.

    release_facts.py SOURCE_DIR

In every file of tests/ (those git tracks, in a checkout), it fails on:
- a version-shaped literal (MAJOR.MINOR.PATCH, a "v" before it or not),
  unless ALLOWED names it for that file, with its reason: the versions of
  what this project does not make. A test gets the project's version
  handed to it, and makes a wrong one from the real one;
- the release's date (CMakeLists.txt's AVX2CHECK_RELEASE_DATE), as ISO
  8601, as an RPM %changelog or a Debian changelog writes it;
- a lintian tag that only a first upload has (FIRST_UPLOAD).
In every shell block of the documents (README.md, doc/*.md and the
READMEs of examples/), it fails on the project's version spelled out as
this project's (avx2check-VERSION, avx2check_VERSION, "avx2check VERSION",
vVERSION: an example's own application may have a version too) or the
release's date, where <version> and <date> belong.
Each finding is listed, with its file and line.
"""

import datetime
import glob
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib", "bin"))
import markdown  # noqa: E402 (tests/lib/bin/markdown.py, the suite's reader of Markdown)

VERSION = re.compile(r"(?<![0-9A-Za-z_.])v?([0-9]+\.[0-9]+\.[0-9]+)(?![0-9A-Za-z_]|\.[0-9])")
# (file of tests/, literal): why it is no release fact of this project.
ALLOWED = {
    ("tests/kernel/boot.sh", "6.1.0"): "Debian 12's kernel series, linux-image-6.1.0-N-amd64, which the boots pin",
    ("tests/package/manifests.py", "1.6.0"): "the version of winget's manifest format, not of this project",
    ("tests/doc/runner.sh", "0.0.0"): "the version the runner's fixtures stand <version> for, which no release has",
    ("tests/compile/verdict_objects.txt", "12.2.0"): "GCC's version, with which avx2check's objects were recorded",
    ("tests/compile/verdict_objects.txt", "14.0.6"): "Clang's version, with which avx2check's objects were recorded",
    ("tests/compile/verdict_objects.txt", "12.0.0"): "MinGW-w64 GCC's version, with which avx2check's objects were recorded",
}
SELF = "tests/lint/release_facts.py"
# Tags lintian gives only while debian/changelog has one entry.
FIRST_UPLOAD = ["initial-upload-closes-no-bugs"]


def tracked(source_dir, folder):
    listed = subprocess.run(["git", "-C", source_dir, "ls-files", "-z", "--", folder], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    if listed.returncode == 0 and listed.stdout:
        return sorted(name for name in listed.stdout.decode().split("\0") if name)
    return sorted(os.path.relpath(os.path.join(top, name), source_dir)
                  for top, _, names in os.walk(os.path.join(source_dir, folder)) for name in names)


def main():
    source_dir = sys.argv[1]
    with open(os.path.join(source_dir, "CMakeLists.txt")) as opened:
        cmake = opened.read()
    version = re.search(r"^  VERSION (\S+)$", cmake, re.MULTILINE).group(1)
    date = datetime.date.fromisoformat(re.search(r"^set\(AVX2CHECK_RELEASE_DATE (\S+)\)$", cmake, re.MULTILINE).group(1))
    dates = [date.isoformat(), date.strftime("%a %b %d %Y"), date.strftime("%d %b %Y")]
    print("the release's facts: version {}, date {}".format(version, ", ".join(dates)))
    found = []
    used = set()
    for name in tracked(source_dir, "tests"):
        if name == SELF:  # the list of what it looks for
            continue
        try:
            with open(os.path.join(source_dir, name), encoding="utf-8") as opened:
                lines = opened.read().splitlines()
        except (UnicodeDecodeError, FileNotFoundError, IsADirectoryError):
            continue
        for number, line in enumerate(lines, 1):
            for literal in VERSION.findall(line):
                if (name, literal) in ALLOWED:
                    used.add((name, literal))
                else:
                    found.append("{}:{}: the version {} (the project's is {}): {}".format(
                        name, number, literal, version, line.strip()))
            for fact in dates + FIRST_UPLOAD:
                if fact in line:
                    found.append("{}:{}: {}, a fact of this release alone: {}".format(name, number, fact, line.strip()))
    for name, literal in sorted(set(ALLOWED) - used):
        found.append("{}: the allowed {} is no longer there: take it off the list".format(name, literal))
    documents = ["README.md"] + sorted(glob.glob("doc/*.md", root_dir=source_dir)) + \
        sorted(glob.glob("examples/**/README.md", root_dir=source_dir, recursive=True))
    for name in documents:
        with open(os.path.join(source_dir, name), encoding="utf-8") as opened:
            text = opened.read()
        for line, language, _, content in markdown.fences(text):
            if language not in ("sh", "console", "powershell", "cmd"):
                continue
            for offset, command in enumerate(content.splitlines(), 1):
                for fact in [r"(?:avx2check[-_ ]|(?<![0-9A-Za-z_.])v)" + re.escape(version)] + [re.escape(d) for d in dates]:
                    if re.search(fact + r"(?![0-9])", command):
                        found.append("{}:{}: a release fact spelled out in a command, where <version> or <date>"
                                     " belongs: {}".format(name, line + offset, command.strip()))
    if found:
        print("FAIL: release facts the next release changes:", file=sys.stderr)
        for finding in found:
            print("  " + finding, file=sys.stderr)
        sys.exit(1)
    print("tests/: no version but {} allowed, no release date, no first-upload tag; the documents' commands: none"
          .format(len(ALLOWED)))
    for (name, literal), why in sorted(ALLOWED.items()):
        print("  allowed: {} in {}: {}".format(literal, name, why))


if __name__ == "__main__":
    main()
