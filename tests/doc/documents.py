"""Runs every shell block of one document as it is written, in order.

    documents.py SOURCE_DIR DOCUMENT VERSION WORK_DIR
    documents.py --listing SOURCE_DIR DOCUMENT...

WORK_DIR is an empty folder outside the sources, which a tmpfs is mounted
on for this document's writes. DOCUMENT is relative to SOURCE_DIR, which it is read from and run in: the
sources whose release trees (build/musl, build/windows) the suite's own two
release workflows made, and the fixture doc.workflows found current
(tests/doc/workflows.sh). VERSION is the project's (project(VERSION) in
CMakeLists.txt), which <version> stands for.

Run as root in a private root (tests/lib/sh/private_root.sh, as
documents.sh does it), whose system folders are overlays whose writes land
in a tmpfs of that mount namespace: here the document sees SOURCE_DIR
through an overlay of the same kind, whose writes land in WORK_DIR's tmpfs,
so that it finds the workflows' builds where they were made and changes
them for itself alone. Nothing it does reaches the machine, the suite's
builds or another document. Every upper layer is on a tmpfs, so that this
works on a root that is itself an overlay (a container's), which cannot be
an upper layer.

A shell block is a fence whose language is one of SHELLS. The blocks run
one after another as a reader pasting them into one shell runs them: each
starts in the folder the one before it ended in (a cd stays), the first in
the document's folder. A sh block runs under sh -e. A console block is a transcript:
each "$ " line is run, and what it prints (standard output and error) must
be the lines under it, exactly. A block that cannot run here says so on its
first line, for the reader too: "# not run here: why" (rem for cmd.exe); it
is counted and left out. A powershell or cmd block, which cannot run on the
test machines, fails without that line; every other block runs.
Placeholders (PLACEHOLDERS) are filled in first.

The throwaway keys every document signs and checks with are made by
doc/platforms.md's own recipe for a dry run, its part throwaway-keys, run
once before the document's first block (and not again in its place in
platforms.md).

What a document ran and left out must be what LISTING says of it.

With --listing, nothing runs: each DOCUMENT's blocks are checked against
LISTING, which must name no other document.
"""

import atexit
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib", "bin"))
import markdown  # noqa: E402 (tests/lib/bin/markdown.py, the suite's reader of Markdown)

SHELLS = {"sh", "console", "powershell", "cmd"}
# What each document runs and leaves out, as its author meant it: the
# number of blocks of each language it runs, and each block not run here
# with its reason, relative to the sources.
LISTING = "tests/doc/blocks.txt"
MARKER = re.compile(r"^\s*(?:#|rem|::)\s*not run here:\s*(.+?)\s*$", re.IGNORECASE)

# The words a document uses for what only the reader knows, and what they
# are here. {name} is filled from the run: the project's version, the
# throwaway keys made below, the prefix each document installs into.
PLACEHOLDERS = {
    "<version>": "{version}",
    "<archive>": "avx2check-{version}-linux-x86_64.tar.gz",
    "<key>": "{gpg_fingerprint}",
    "<fingerprint>": "{gpg_fingerprint}",
    "<keys>": "{keys}",
    "<private>": "{private}",
    "<sources>": "{sources}",
    "<release>": "{scratch}/release",
    "<dir>": "{prefix}",
    "<preset>": "default",
    "<download>": "https://example.org/avx2check/releases",
}

# buildah and podman, as the documents run them on the test machines, which
# are themselves containers: their store in the document's own scratch
# folder (vfs, which any file system holds), runc (crun does not run
# here), plain cgroups, no journal, and limits below the machine's own
# (podman asks for 1048576 open files, and runc fails above the hard limit).
# Written into this namespace's /etc/containers, which a reader's machine
# does not need.
CONTAINERS = {
    "storage.conf": """[storage]
driver = "vfs"
runroot = "{scratch}/containers/run"
graphroot = "{scratch}/containers/storage"
""",
    "containers.conf": """[containers]
default_ulimits = ["nofile=1024:1024", "nproc=1024:1024"]

[engine]
runtime = "runc"
cgroup_manager = "cgroupfs"
events_logger = "file"
tmp_dir = "{scratch}/containers/libpod"
""",
}

# The two long commands: the suite's own workflows ran them once in the
# sources, and a document that gives one finds its results there. One that
# has configured that preset itself since (cmake --preset NAME ...), as
# signing does, runs the workflow's steps but its test step, which is the
# preset's whole suite, run once a run by the suite itself.
SHARED = {
    "cmake --workflow --preset musl": "musl",
    "cmake --workflow --preset windows": "windows",
}
CONFIGURES = re.compile(r"\bcmake\s+--preset\s+(\S+)")

# What each document needs around it that the reader brings: the folder its
# commands run in (relative to the sources), files put there first, the
# blocks written out as files first (each a part of the document, by its
# name), what the sh block of a part prints, what is done before the first
# block ("before"), what happens meanwhile after a block ("then": a command
# run after the sh block of a part), and what must hold once it has
# run, for effects that no block prints. A document not named here runs in
# the sources' top folder.
CONTROLLER = "controller"
# The other project of doc/library.md: its snippet, in a program.
MAIN_CPP = """#include "avx2check/probe.hpp"

int main() { return avx2check::is_avx2_compatible() ? 0 : 1; }
"""
DOCUMENTS = {
    "README.md": {
        # a download of the Linux release, the tool from it, a copy of the
        # Puppet module with the two builds, the census script
        "copy": {
            "avx2check": "build/musl/avx2check",
            "myapp": "examples/puppet/myapp",
            "avx2check-census": "examples/census/avx2check-census",
            "<archive>": "build/musl/package/<archive>",
            "<archive>.sha256": "build/musl/package/<archive>.sha256",
        },
        # the sh block of the part prints this, exactly
        "prints": [dict(part="launcher", prints="myprogram-x86-64-v3")],
        "files": {
            # the two builds the example script chooses between: each says
            # which it is
            "myprogram-x86-64-v3": "#!/bin/sh\necho myprogram-x86-64-v3\n",
            "myprogram-x86-64": "#!/bin/sh\necho myprogram-x86-64\n",
            "myapp/files/myapp-x86-64-v3": "#!/bin/sh\necho myapp-x86-64-v3\n",
            "myapp/files/myapp-x86-64": "#!/bin/sh\necho myapp-x86-64\n",
        },
        "after": [
            "test -x /usr/local/bin/avx2check",
            "test -f /usr/local/share/man/man1/avx2check.1",
            "test ! -e /etc/facter/facts.d/avx2check",
            "test -x /usr/local/bin/myapp",
        ],
    },
    "examples/census/README.md": {
        # a host: the tool from the Linux release, the census's files
        "folder": "census-host",
        "copy": {
            "avx2check": "build/musl/avx2check",
            "avx2check-explain": "build/musl/avx2check-explain",
            "avx2check-census": "examples/census/avx2check-census",
            "avx2check-census-counts": "examples/census/avx2check-census-counts",
            "avx2check-census.service": "examples/census/avx2check-census.service",
            "avx2check-census.timer": "examples/census/avx2check-census.timer",
            "README.md": "examples/census/README.md",
        },
        # its removal leaves nothing of it
        "after": [
            "! getent passwd avx2check-census",
            "test -z \"$(find /etc/systemd /etc/kubernetes /usr/local /var/lib/prometheus -name '*avx2check*')\"",
            "! getfacl -cp /var/lib/prometheus/node-exporter /etc/kubernetes/node-feature-discovery/features.d"
            " | grep -e avx2check -e mask",
        ],
    },
    "doc/releasing.md": {
        # a dry run in the checkout of a release made already: its tag goes
        # first (from this document's view of the sources alone)
        "before": ["git tag -d 'v<version>' >/dev/null 2>&1 || true"],
        # once the tag is made, the branch moves on (another commit lands):
        # what follows is made from the tag, not from the branch's head
        "then": [dict(part="release-tag", run="git commit -q --allow-empty -m 'work after the release'")],
        # the release is the tag and its files, each with a .sha256 that
        # checks it and an .asc that the publisher's key verifies
        "after": [
            "git rev-parse --verify -q 'refs/tags/v<version>^{tag}'",
            # the source archive is the tag's, though the branch moved on
            "tar -xzOf avx2check-<version>.tar.gz avx2check-<version>/cmake/release/time.cmake"
            " | grep -qF \"\\\"$(git rev-parse 'v<version>^{commit}')\\\"\"",
            # signing, and the release's location, left the caches
            "! grep -E '^AVX2CHECK_(SIGN_[A-Z0-9_]*|DOWNLOAD_URL):[A-Z]*=.*(<key>|<private>|example.org)'"
            " build/musl/CMakeCache.txt build/windows/CMakeCache.txt",
        ] + [
            "cd {} && sha256sum -c {}.sha256 && gpg --verify {}.asc {}".format(folder, name, name, name)
            for folder, name in (
                (".", "avx2check-<version>.tar.gz"),
                ("build/musl/package", "avx2check-<version>-linux-x86_64.tar.gz"),
                ("build/windows/package", "avx2check-<version>-windows-x86_64.zip"),
            )
        ],
    },
    "examples/puppet/myapp/README.md": {
        "folder": CONTROLLER,
        "copy": {"avx2check": "build/musl/avx2check", "myapp": "examples/puppet/myapp"},
        "files": {
            "build-v3/myapp": "#!/bin/sh\necho myapp-x86-64-v3\n",
            "build-baseline/myapp": "#!/bin/sh\necho myapp-x86-64\n",
        },
        # the build stays; the removal took the tool out of the module
        "after": ["test -x /usr/local/bin/myapp", "test ! -e myapp/facts.d"],
    },
    "doc/library.md": {
        "files": {"main.cpp": MAIN_CPP, "myapp/main.cpp": MAIN_CPP},
        "blocks_as_files": [dict(part="consumer-project", file="myapp/CMakeLists.txt")],
        "after": ["test -x myapp/build/app", "test -x a.out"],
    },
    "examples/kubernetes/README.md": {
        "folder": "examples/kubernetes",
        "copy": {"avx2check": "build/musl/avx2check", "avx2check-explain": "build/musl/avx2check-explain"},
        # the census the image ran wrote its file, with the level
        # avx2check-explain gave it
        "after": [
            "grep -qx 'feature.node.kubernetes.io/avx2_compatible=true' features.d/avx2check",
            "grep -qx 'feature.node.kubernetes.io/x86_64_level=x86-64-v[34]' features.d/avx2check",
        ],
    },
    "examples/container/README.md": {
        "folder": "examples/container",
        "copy": {"avx2check": "build/musl/avx2check"},
        "files": {
            "myapp-x86-64-v3": "#!/bin/sh\necho myapp-x86-64-v3 \"$@\"\n",
            "myapp-x86-64": "#!/bin/sh\necho myapp-x86-64 \"$@\"\n",
        },
        "prints": [dict(part="picker-run", prints="myapp-x86-64-v3 --version")],
    },
    "examples/ansible/README.md": {
        "folder": CONTROLLER,
        "copy": {
            "playbook.yml": "examples/ansible/playbook.yml",
            "avx2check-summary": "examples/ansible/avx2check-summary",
            "avx2check": "build/musl/avx2check",
            "avx2check-explain": "build/musl/avx2check-explain",
        },
        "files": {
            "builds/myapp-x86-64-v3": "#!/bin/sh\necho myapp-x86-64-v3\n",
            "builds/myapp-x86-64": "#!/bin/sh\necho myapp-x86-64\n",
        },
        # the ini block is the inventory the sh block names
        "blocks_as_files": [dict(part="inventory", file="inventory.ini")],
        # the inventory's hosts are this machine
        "env": {"ANSIBLE_TRANSPORT": "local", "ANSIBLE_BECOME_METHOD": "su", "ANSIBLE_NOCOLOR": "true"},
        # the playbook installed the builds and wrote its report, where
        # it goes by default and not beside the playbook; the removal
        # took the facts away
        "after": [
            "test ! -e /etc/ansible/facts.d/avx2check.fact",
            "test ! -e /var/lib/ansible/facts.d/avx2check.fact",
            "test -x /opt/myapp/bin/myapp",
            "test ! -e /usr/local/bin/myapp",
            "grep -qx 'web1 myapp-x86-64.*' \"${XDG_STATE_HOME:-$HOME/.local/state}/avx2check/avx2check-report.txt\"",
            "test ! -e avx2check-report.txt",
            # the wrapper that plays a false host answers false
            "test \"$(./avx2check-nehalem)\" = '{\"avx2_compatible\":false}'",
        ],
    },
}


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def run(command, **kwargs):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kwargs)
    if done.returncode != 0:
        fail("{} did not succeed:\n{}".format(" ".join(command), done.stdout))
    return done.stdout


def overlay(lower, upper_root, name):
    """LOWER, seen from now on with its writes going to UPPER_ROOT/NAME."""
    upper = os.path.join(upper_root, name, "upper")
    work = os.path.join(upper_root, name, "work")
    os.makedirs(upper)
    os.makedirs(work)
    run(["mount", "-t", "overlay", "overlay", "-o",
         "lowerdir={},upperdir={},workdir={}".format(lower, upper, work), lower])


def blocks(text):
    """(line, language, content) of each fence of the document."""
    for fence in markdown.fences(text):
        yield fence.line, fence.lang, fence.content


def fill(content, values):
    for word, value in PLACEHOLDERS.items():
        content = content.replace(word, value.format(**values))
    return content


# The document that gives the recipe for throwaway keys, its part throwaway-keys.
KEYS_DOCUMENT = "doc/platforms.md"


def keys_fence(text):
    """The sh block of the part throwaway-keys of KEYS_DOCUMENT's TEXT."""
    return markdown.the_fence(text, "throwaway-keys", "sh", where=KEYS_DOCUMENT)


def keys_recipe(source_dir):
    """(where, content) of KEYS_DOCUMENT's block of throwaway keys."""
    with open(os.path.join(source_dir, KEYS_DOCUMENT)) as opened:
        fence = keys_fence(opened.read())
    return "{} line {}".format(KEYS_DOCUMENT, fence.line), fence.content


def make_keys(source_dir, scratch, env):
    """The publisher's files of a throwaway OpenPGP key (in GNUPGHOME) and
    Authenticode key, the public files in KEYS and the private ones in
    PRIVATE, a folder apart, made by doc/platforms.md's recipe, which prints
    the OpenPGP key's fingerprint last."""
    keys = os.path.join(scratch, "keys")
    private = os.path.join(scratch, "private")
    where, content = keys_recipe(source_dir)
    done = subprocess.run(["sh", "-ec", content.replace("<keys>", keys).replace("<private>", private)],
                          cwd=scratch, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    printed = done.stdout.splitlines()
    if done.returncode != 0 or not printed or not re.fullmatch("[0-9A-F]{40}", printed[-1]):
        fail("{}: the recipe of throwaway keys exited {} and must print the key's fingerprint last:\n{}{}".format(
            where, done.returncode, done.stdout, done.stderr))
    for folder, name in ((keys, "publisher.asc"), (keys, "publisher-ca.pem"), (private, "publisher.p12"),
                         (private, "publisher.pass")):
        if not os.path.isfile(os.path.join(folder, name)):
            fail("{}: the recipe of throwaway keys made no {}".format(where, os.path.join(folder, name)))
    # What is published holds no private key: none lies among the public files.
    public = sorted(os.listdir(keys))
    if public != ["publisher-ca.pem", "publisher.asc"]:
        fail("{}: the folder of the public files holds {}, not the two public keys alone".format(where, public))
    if os.stat(private).st_mode & 0o077:
        fail("{}: the folder of the private keys is open to others ({:o})".format(where, os.stat(private).st_mode))
    return {"gpg_fingerprint": printed[-1], "keys": keys, "private": private}


def console(content):
    """(command, expected output) of each "$ " line of a transcript."""
    steps = []
    for line in content.splitlines():
        if line.startswith("$ "):
            steps.append([line[2:], []])
        elif steps:
            steps[-1][1].append(line)
        else:
            fail("a console block must start with a \"$ \" line, not: " + line)
    return [(command, "\n".join(output)) for command, output in steps]


def plan(document, text):
    """(where, language, content, why) of each shell block of DOCUMENT (its
    TEXT), in order; WHY is the reason a block is not run here, or None."""
    for line, language, content in blocks(text):
        where = "{} line {}".format(document, line)
        if language not in SHELLS:
            continue
        first = content.splitlines()[0] if content else ""
        marked = MARKER.match(first)
        if marked:
            yield where, language, content, marked.group(1)
            continue
        if language not in ("sh", "console"):
            fail("{}: a {} block cannot run here; its first line must say so: "
                 "\"# not run here: why\"".format(where, language))
        yield where, language, content, None


def runs(document, ran):
    """LISTING's line of how many blocks DOCUMENT runs: RAN, by language."""
    return "{}: runs {}".format(document, ", ".join("{} {}".format(ran[language], language)
                                                    for language in sorted(ran)) or "no block")


def listing(document, ran, not_run):
    """The lines of LISTING for DOCUMENT, which ran RAN (a count of blocks
    by language) and left out NOT_RUN."""
    lines = [runs(document, ran)]
    lines += ["{}: not run ({}): {}".format(document, language, why) for _, language, why in not_run]
    return sorted(lines)


def listed(path):
    """The lines of the listing at PATH, comments and blank lines left out."""
    with open(path) as opened:
        return [line.rstrip("\n") for line in opened if line.strip() and not line.startswith("#")]


def check_listing(document, ran, not_run, lines):
    """Fails unless LINES (LISTING's) say for DOCUMENT what it ran and left
    out: a block marked not run, or a shell no longer run, must be meant."""
    expected = sorted(line for line in lines if line.startswith(document + ": "))
    got = listing(document, ran, not_run)
    if got != expected:
        fail("{} lists for {}:\n{}\nbut it runs and leaves out:\n{}\nIf that is meant, write these lines there.".format(
            LISTING, document, "\n".join(expected) or "(nothing)", "\n".join(got)))


def run_blocks(document, text, folder, env, values, setup, scratch):
    """Runs the shell blocks of DOCUMENT (its TEXT) in FOLDER, as main says,
    each in the folder the one before ended in (SCRATCH keeps where that
    was); fails at the first that fails. Gives the number run of each
    language and the (where, language, why) of each block not run here."""
    ran = collections.Counter()
    not_run = []
    configured = set()
    # Where the block before ended: the next one starts there.
    cwd = folder
    ended_in = os.path.join(scratch, "ended-in")
    # Where each block that must print something lies, and what it prints.
    printing = {"{} line {}".format(document, markdown.the_fence(text, entry["part"], "sh", where=document).line):
                entry["prints"] for entry in setup.get("prints", [])}
    # Where each block lies that the test's own step follows, and the step.
    following = {"{} line {}".format(document, markdown.the_fence(text, entry["part"], "sh", where=document).line):
                 entry["run"] for entry in setup.get("then", [])}
    keys_where = "{} line {}".format(document, keys_fence(text).line) if document == KEYS_DOCUMENT else None
    for where, language, content, why in plan(document, text):
        if why is not None:
            not_run.append((where, language, why))
            print("{}: {} block not run here: {}".format(where, language, why))
            continue
        ran[language] += 1
        if where == keys_where:
            print("{}: the throwaway keys ran first, before every document".format(where))
            continue
        content = fill(content, values)
        steps = console(content) if language == "console" else [(content, None)]
        if language == "sh" and where in printing:
            steps = [(content, printing[where])]
        for command, expected in steps:
            kept = []
            for command_line in command.splitlines():
                preset = SHARED.get(command_line.strip())
                if preset and preset not in configured:
                    print("{}: {} ran once in this run: build/{} is its tree".format(where, command_line.strip(),
                                                                                   preset))
                    continue
                if preset:
                    command_line = "cmake --preset {0} && cmake --build --preset {0} && cpack --preset {0}".format(
                        preset)
                    print("{}: its steps but the test step: {}".format(where, command_line))
                configured.update(CONFIGURES.findall(command_line))
                kept.append(command_line)
            command = "\n".join(kept)
            if not command.strip():
                continue
            print("{}: running in {}\n{}".format(where, os.path.relpath(cwd, folder), command.rstrip()), flush=True)
            if os.path.exists(ended_in):
                os.remove(ended_in)
            done = subprocess.run(["sh", "-ec", command + '\npwd >"$AVX2CHECK_DOC_ENDED_IN"'], cwd=cwd,
                                  env=dict(env, AVX2CHECK_DOC_ENDED_IN=ended_in), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            output = done.stdout
            if os.path.exists(ended_in):
                with open(ended_in) as ended:
                    cwd = ended.read().rstrip("\n")
            if expected is not None:
                if output.rstrip("\n") != expected:
                    fail("{}: {}\nprinted:\n{}\nnot what {}:\n{}".format(
                        where, ("$ " if language == "console" else "") + command.rstrip(), output.rstrip("\n"),
                        "the document shows" if language == "console" else "it must print (the test's table)",
                        expected))
            elif output:
                print(output.rstrip("\n")[-6000:])
            if done.returncode != 0:
                fail("{}: the block exited {}:\n{}".format(where, done.returncode, command.rstrip()))
        then = following.get(where)
        if then is not None:
            print("{}: then, as the world goes on: {}".format(where, then), flush=True)
            if subprocess.run(["sh", "-ec", then], cwd=cwd, env=env, stdin=subprocess.DEVNULL).returncode != 0:
                fail("{}: the test's own step after it did not succeed: {}".format(where, then))
    return ran, not_run


def check_documents(source_dir, documents):
    """Without running them: each of DOCUMENTS (relative to SOURCE_DIR) runs
    and leaves out what LISTING says, and LISTING names no other."""
    lines = listed(os.path.join(source_dir, LISTING))
    for document in documents:
        with open(os.path.join(source_dir, document)) as opened:
            found = list(plan(document, opened.read()))
        ran = collections.Counter(language for _, language, _, why in found if why is None)
        check_listing(document, ran, [(where, language, why) for where, language, _, why in found if why is not None],
                      lines)
        print(runs(document, ran) + ", as listed")
    others = sorted({line.split(": ")[0] for line in lines} - set(documents))
    if others:
        fail("{} lists documents that are not among the sources' runnable ones: {}".format(LISTING, ", ".join(others)))


def main():
    if sys.argv[1] == "--listing":
        check_documents(sys.argv[2], sys.argv[3:])
        return
    source_dir, document, version, work = sys.argv[1:5]
    shared = source_dir
    for preset in SHARED.values():
        if not os.path.isdir(os.path.join(shared, "build", preset, "package")):
            fail("no {} workflow has run in {}: doc.workflows, the fixture of this test, failed".format(preset, shared))
    started = time.monotonic()

    # Mounts made here stay in this namespace, and go with it: the tmpfs
    # that holds every write, mounted on a folder outside the sources.
    run(["mount", "--make-rprivate", "/"])
    run(["mount", "-t", "tmpfs", "document", work])
    overlay(shared, work, "sources")

    scratch = os.path.join(work, "scratch")
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    tools = os.path.join(scratch, "bin")
    os.makedirs(tools)
    # The tool as a reader who installed a release finds it.
    os.symlink(os.path.join(shared, "build", "musl", "avx2check"), os.path.join(tools, "avx2check"))
    # python3 is the one this runs under, which has the modules the suite
    # installs (python3-kubernetes and the rest), as a reader's Debian does;
    # one earlier on the PATH (pyenv's, say) may have none of them.
    os.symlink(sys.executable, os.path.join(tools, "python3"))
    # gpg-agent's sockets live in GNUPGHOME, and a socket's path may be no
    # longer than 107 bytes: under a checkout deep enough, a folder in the
    # build's tree is too long and the agent cannot start. A short one in /tmp.
    gnupg = tempfile.mkdtemp(prefix="avx2check-gnupg.")
    atexit.register(shutil.rmtree, gnupg, ignore_errors=True)
    # A document's temporary folders (mktemp) go with its tmpfs too.
    temporary = os.path.join(scratch, "tmp")
    os.makedirs(temporary)
    env = dict(os.environ, HOME=home, GNUPGHOME=gnupg, LC_ALL="C.UTF-8", TMPDIR=temporary,
               PATH=tools + os.pathsep + os.environ["PATH"], GIT_AUTHOR_NAME="avx2check publisher",
               GIT_AUTHOR_EMAIL="publisher@example.invalid", GIT_COMMITTER_NAME="avx2check publisher",
               GIT_COMMITTER_EMAIL="publisher@example.invalid")
    env.pop("SOURCE_DATE_EPOCH", None)
    # gpg starts an agent for the keyring, which would outlive the test.
    atexit.register(subprocess.run, ["gpgconf", "--kill", "gpg-agent"], env=env)
    os.makedirs("/etc/containers", exist_ok=True)
    for name, text in CONTAINERS.items():
        with open(os.path.join("/etc/containers", name), "w") as written:
            written.write(text.format(scratch=scratch))
    values = make_keys(source_dir, scratch, env)
    values["prefix"] = os.path.join(scratch, "prefix")
    values["sources"] = shared
    values["scratch"] = scratch
    values["version"] = version

    setup = DOCUMENTS.get(document, {})
    folder = os.path.join(shared, setup.get("folder", ""))
    os.makedirs(folder, exist_ok=True)
    for name, origin in setup.get("copy", {}).items():
        name, origin = fill(name, values), os.path.join(shared, fill(origin, values))
        if os.path.isdir(origin):
            shutil.copytree(origin, os.path.join(folder, name))
        else:
            shutil.copy(origin, os.path.join(folder, name))
    for name, text in setup.get("files", {}).items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as written:
            written.write(text)
        os.chmod(path, 0o755)
    env.update(setup.get("env", {}))

    with open(os.path.join(source_dir, document)) as opened:
        text = opened.read()
    # The files the reader writes from the document's examples, before its
    # commands use them (an inventory shown after the command that reads it).
    for entry in setup.get("blocks_as_files", []):
        fence = markdown.fences(text, entry["part"], where=document)
        if len(fence) != 1:
            fail("{}: its part {} holds {} blocks, not the one a file is made of".format(
                document, entry["part"], len(fence)))
        with open(os.path.join(folder, entry["file"]), "w") as written:
            written.write(fill(fence[0].content, values))
    for command in setup.get("before", []):
        if subprocess.run(["sh", "-ec", fill(command, values)], cwd=folder, env=env).returncode != 0:
            fail("{}: the test's own step before it did not succeed: {}".format(document, command))
    ran, not_run = run_blocks(document, text, folder, env, values, setup, scratch)
    for check in setup.get("after", []):
        check = fill(check, values)
        if subprocess.run(["sh", "-ec", check], cwd=folder, env=env).returncode != 0:
            fail("{}: once it has run, this does not hold: {}".format(document, check))
    print("{}: {} blocks run, {} not run here, in {:.0f} s".format(document, sum(ran.values()), len(not_run),
                                                               time.monotonic() - started))
    for where, language, why in not_run:
        print("  not run here: {} ({}): {}".format(where, language, why))
    check_listing(document, ran, not_run, listed(os.path.join(source_dir, LISTING)))


if __name__ == "__main__":
    main()
