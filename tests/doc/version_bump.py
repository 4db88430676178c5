"""Runs doc/releasing.md's steps up to the workflows, as written, in a copy
of the sources, for a new version.

    version_bump.py SOURCES VERSION DATE

SOURCES is a git checkout of the sources, which the steps change. Each
step of the checklist is an item of its numbered list; the blocks before
the first that runs a workflow (cmake --workflow), the commit of the
release among them, are run in order, each block as documents.py runs it: a sh block under sh -e, a console block line by
line, each "$ " line's output the lines under it. Of the blocks that say
they are not run here, the version bump, which names this test
(doc.version_bump), runs, and the others are left out. <version> is VERSION
and <date> DATE in every block.
"""

import os
import subprocess
import sys

from documents import MARKER, SHELLS, console, fail, markdown

CHECKLIST = "doc/releasing.md"
BUMP = "doc.version_bump"


def main():
    sources, version, date = sys.argv[1:4]
    with open(os.path.join(sources, CHECKLIST)) as opened:
        items = markdown.ordered_items(opened.read())
    if not items:
        fail(CHECKLIST + " has no numbered list of steps")
    bumps = 0
    blocks = [(number, fence) for number, fences in enumerate(items, 1) for fence in fences]
    for number, (line, language, _, content) in blocks:
        if "cmake --workflow" in content:
            print("{} line {} (step {}) runs the workflows; the blocks before it are done".format(
                CHECKLIST, line, number))
            break
        where = "{} line {} (step {})".format(CHECKLIST, line, number)
        if language not in SHELLS:
            continue
        marked = MARKER.match(content.splitlines()[0] if content else "")
        if marked and BUMP not in marked.group(1):
            print("{}: not run here: {}".format(where, marked.group(1)))
            continue
        bumps += 1 if marked else 0
        content = content.replace("<version>", version).replace("<date>", date)
        for command, expected in console(content) if language == "console" else [(content, None)]:
            print("{}: running\n{}".format(where, command.rstrip()), flush=True)
            done = subprocess.run(["sh", "-ec", command], cwd=sources, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            print(done.stdout.rstrip("\n")[-4000:])
            if expected is not None and done.stdout.rstrip("\n") != expected:
                fail("{}: $ {}\nprinted what the checklist does not show:\n{}".format(
                    where, command, expected))
            if done.returncode != 0:
                fail("{}: the block exited {}".format(where, done.returncode))
    else:
        fail(CHECKLIST + " has no step that runs the workflows")
    if bumps != 1:
        fail("{} has {} blocks that make a new version (\"# not run here: ... {} ...\"), not one".format(
            CHECKLIST, bumps, BUMP))


if __name__ == "__main__":
    main()
