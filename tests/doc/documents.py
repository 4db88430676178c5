"""Runs every shell block of one document as it is written, in order.

    documents.py SOURCE_DIR DOCUMENT SHARED_SOURCES WORK_DIR
    documents.py --listing SOURCE_DIR DOCUMENT...

DOCUMENT is relative to SOURCE_DIR, which it is read from. SHARED_SOURCES is
the checkout in which the fixture doc.workflows ran the two release workflows
(tests/doc/workflows.sh); WORK_DIR is this document's own scratch folder.

Run as root in a mount namespace of its own (unshare -m, as documents.sh does
it): the document sees SHARED_SOURCES through an overlay whose writes land in
WORK_DIR, so that it finds the workflows' builds where they were made and
changes them for itself alone, and the system folders it writes to
(SYSTEM_FOLDERS) through overlays whose writes land in a tmpfs. Nothing it
does reaches the machine or another document.

A shell block is a fence whose language is one of SHELLS. A sh block runs
under sh -e, in the document's folder. A console block is a transcript:
each "$ " line is run, and what it prints (standard output and error) must
be the lines under it, exactly. A block that cannot run here says so on its
first line, for the reader too: "# not run here: why" (rem for cmd.exe); it
is counted and left out. Placeholders (PLACEHOLDERS) are filled in first.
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

import markdown_it

SHELLS = {"sh", "console", "powershell", "cmd"}
# What each document runs and leaves out, as its author meant it: the
# number of blocks of each language it runs, and each block not run here
# with its reason, relative to the sources.
LISTING = "tests/doc/blocks.txt"
MARKER = re.compile(r"^\s*(?:#|rem|::)\s*not run here:\s*(.+?)\s*$", re.IGNORECASE)

# The words a document uses for what only the reader knows, and what they
# are here. {name} is filled from the run: the throwaway keys made below,
# the prefix each document installs into.
PLACEHOLDERS = {
    "<version>": "1.0.0",
    "<archive>": "avx2check-1.0.0-linux-x86_64.tar.gz",
    "<key>": "{gpg_fingerprint}",
    "<fingerprint>": "{gpg_fingerprint}",
    "<keys>": "{keys}",
    "<dir>": "{prefix}",
    "<preset>": "default",
}

# Folders of the machine that documents write to: each is seen through an
# overlay whose writes go to a tmpfs of this namespace.
SYSTEM_FOLDERS = ["/usr/local", "/etc", "/opt", "/var/lib", "/var/cache", "/var/log"]

# The two long commands: doc.workflows ran them once in SHARED_SOURCES, and
# a document that gives one finds its results there, unless it has
# configured that preset itself since (cmake --preset NAME ...), as signing
# does: then the command runs.
SHARED = {
    "cmake --workflow --preset musl": "musl",
    "cmake --workflow --preset windows": "windows",
}
CONFIGURES = re.compile(r"\bcmake\s+--preset\s+(\S+)")

# What each document needs around it that the reader brings: the folder its
# commands run in (relative to the sources), files put there first, what a
# sh block prints, and what must hold once it has run, for effects that no
# block prints. A document
# not named here runs in the sources' top folder.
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
            "avx2check-1.0.0-linux-x86_64.tar.gz": "build/musl/package/avx2check-1.0.0-linux-x86_64.tar.gz",
            "avx2check-1.0.0-linux-x86_64.tar.gz.sha256":
                "build/musl/package/avx2check-1.0.0-linux-x86_64.tar.gz.sha256",
        },
        # the block that holds the first words prints the second, exactly
        "prints": {"exec ./myprogram-x86-64-v3": "myprogram-x86-64-v3"},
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
            "test -x /etc/facter/facts.d/avx2check",
            "test -x /usr/local/bin/myapp",
        ],
    },
    "doc/releasing.md": {
        # the release is the tag and its files, each with a .sha256 that
        # checks it and an .asc that the publisher's key verifies
        "after": [
            "git rev-parse --verify -q 'refs/tags/v1.0.0^{tag}'",
        ] + [
            "cd {} && sha256sum -c {}.sha256 && gpg --verify {}.asc {}".format(folder, name, name, name)
            for folder, name in (
                (".", "avx2check-1.0.0.tar.gz"),
                ("build/musl/package", "avx2check-1.0.0-linux-x86_64.tar.gz"),
                ("build/windows/package", "avx2check-1.0.0-windows-x86_64.zip"),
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
        "after": ["test -x /usr/local/bin/myapp"],
    },
    "doc/library.md": {
        "files": {"main.cpp": MAIN_CPP, "myapp/main.cpp": MAIN_CPP},
        "blocks_as_files": {"cmake": "myapp/CMakeLists.txt"},
        "after": ["test -x myapp/build/app", "test -x a.out"],
    },
    "examples/ansible/README.md": {
        "folder": CONTROLLER,
        "copy": {
            "playbook.yml": "examples/ansible/playbook.yml",
            "avx2check": "build/musl/avx2check",
        },
        "files": {
            "builds/myapp-x86-64-v3": "#!/bin/sh\necho myapp-x86-64-v3\n",
            "builds/myapp-x86-64": "#!/bin/sh\necho myapp-x86-64\n",
        },
        # the ini block is the inventory the sh block names
        "blocks_as_files": {"ini": "inventory.ini"},
        # the inventory's hosts are this machine
        "env": {"ANSIBLE_TRANSPORT": "local", "ANSIBLE_BECOME_METHOD": "su", "ANSIBLE_NOCOLOR": "true"},
        "after": [
            "test -x /etc/ansible/facts.d/avx2check.fact",
            "test -x /var/lib/ansible/facts.d/avx2check.fact",
            "test -x /opt/myapp/bin/myapp",
            "test ! -e /usr/local/bin/myapp",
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
    for token in markdown_it.MarkdownIt("commonmark").parse(text):
        if token.type == "fence":
            words = token.info.split()
            yield token.map[0] + 1, words[0] if words else "", token.content


def fill(content, values):
    for word, value in PLACEHOLDERS.items():
        content = content.replace(word, value.format(**values))
    return content


def make_keys(scratch, env):
    """A throwaway OpenPGP key in GNUPGHOME and the publisher's files of an
    Authenticode key in KEYS: CA, PKCS#12 and its password, public keys."""
    keys = os.path.join(scratch, "keys")
    os.makedirs(keys)
    run(["gpg", "--batch", "--passphrase", "", "--quick-gen-key", "avx2check publisher <publisher@example.invalid>",
         "ed25519", "sign", "never"], env=env)
    listing = run(["gpg", "--batch", "--with-colons", "--list-secret-keys"], env=env)
    fingerprint = next(line.split(":")[9] for line in listing.splitlines() if line.startswith("fpr:"))
    with open(os.path.join(keys, "publisher.asc"), "w") as public:
        public.write(run(["gpg", "--batch", "--armor", "--export", fingerprint], env=env))

    def openssl(*args):
        run(["openssl"] + list(args), cwd=keys)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "publisher-ca.pem",
            "-days", "30", "-subj", "/CN=avx2check publisher CA", "-addext", "keyUsage=critical,keyCertSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "signer.key", "-out", "signer.csr", "-subj",
            "/CN=avx2check publisher")
    with open(os.path.join(keys, "signer.ext"), "w") as ext:
        ext.write("extendedKeyUsage=codeSigning\nkeyUsage=digitalSignature\n")
    openssl("x509", "-req", "-in", "signer.csr", "-CA", "publisher-ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "signer.pem", "-days", "30", "-extfile", "signer.ext")
    with open(os.path.join(keys, "publisher.pass"), "w") as password:
        password.write("a throwaway password\n")
    openssl("pkcs12", "-export", "-in", "signer.pem", "-inkey", "signer.key", "-certfile", "publisher-ca.pem",
            "-out", "publisher.p12", "-passout", "file:publisher.pass")
    return {"gpg_fingerprint": fingerprint, "keys": keys}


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


def run_blocks(document, text, folder, env, values, setup):
    """Runs the shell blocks of DOCUMENT (its TEXT) in FOLDER, as main says;
    fails at the first that fails. Gives the number run of each language
    and the (where, language, why) of each block not run here."""
    ran = collections.Counter()
    not_run = []
    configured = set()
    for where, language, content, why in plan(document, text):
        if why is not None:
            not_run.append((where, language, why))
            print("{}: {} block not run here: {}".format(where, language, why))
            continue
        content = fill(content, values)
        ran[language] += 1
        steps = console(content) if language == "console" else [(content, None)]
        for words, printed in setup.get("prints", {}).items():
            if language == "sh" and words in content:
                steps = [(content, printed)]
        for command, expected in steps:
            kept = []
            for command_line in command.splitlines():
                preset = SHARED.get(command_line.strip())
                if preset and preset not in configured:
                    print("{}: {} ran once, in doc.workflows".format(where, command_line.strip()))
                    continue
                configured.update(CONFIGURES.findall(command_line))
                kept.append(command_line)
            command = "\n".join(kept)
            if not command.strip():
                continue
            print("{}: running\n{}".format(where, command.rstrip()), flush=True)
            done = subprocess.run(["sh", "-ec", command], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            output = done.stdout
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
    source_dir, document, shared, work = sys.argv[1:5]
    if not os.path.isdir(os.path.join(shared, "build", "musl")):
        fail("no workflows were run in " + shared + ": doc.workflows, the fixture of this test, failed")
    started = time.monotonic()

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # Mounts made here stay in this namespace, and go with it.
    run(["mount", "--make-rprivate", "/"])
    system = os.path.join(work, "system")
    os.makedirs(system)
    run(["mount", "-t", "tmpfs", "system", system])
    for folder in SYSTEM_FOLDERS:
        overlay(folder, system, folder.strip("/").replace("/", "_"))
    overlay(shared, work, "sources")

    scratch = os.path.join(work, "scratch")
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    tools = os.path.join(scratch, "bin")
    os.makedirs(tools)
    # The tool as a reader who installed a release finds it.
    os.symlink(os.path.join(shared, "build", "musl", "avx2check"), os.path.join(tools, "avx2check"))
    # gpg-agent's sockets live in GNUPGHOME, and a socket's path may be no
    # longer than 107 bytes: under a checkout deep enough, a folder in the
    # build's tree is too long and the agent cannot start. A short one in /tmp.
    gnupg = tempfile.mkdtemp(prefix="avx2check-gnupg.")
    atexit.register(shutil.rmtree, gnupg, ignore_errors=True)
    env = dict(os.environ, HOME=home, GNUPGHOME=gnupg, LC_ALL="C.UTF-8",
               PATH=tools + os.pathsep + os.environ["PATH"], GIT_AUTHOR_NAME="avx2check publisher",
               GIT_AUTHOR_EMAIL="publisher@example.invalid", GIT_COMMITTER_NAME="avx2check publisher",
               GIT_COMMITTER_EMAIL="publisher@example.invalid")
    env.pop("SOURCE_DATE_EPOCH", None)
    # gpg starts an agent for the keyring, which would outlive the test.
    atexit.register(subprocess.run, ["gpgconf", "--kill", "gpg-agent"], env=env)
    values = make_keys(scratch, env)
    values["prefix"] = os.path.join(scratch, "prefix")

    setup = DOCUMENTS.get(document, {})
    folder = os.path.join(shared, setup.get("folder", ""))
    os.makedirs(folder, exist_ok=True)
    for name, origin in setup.get("copy", {}).items():
        origin = os.path.join(shared, origin)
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
    for line, language, content in blocks(text):
        if language in setup.get("blocks_as_files", {}):
            with open(os.path.join(folder, setup["blocks_as_files"][language]), "w") as written:
                written.write(fill(content, values))
    ran, not_run = run_blocks(document, text, folder, env, values, setup)
    for check in setup.get("after", []):
        if subprocess.run(["sh", "-ec", check], cwd=folder, env=env).returncode != 0:
            fail("{}: once it has run, this does not hold: {}".format(document, check))
    print("{}: {} blocks run, {} not run here, in {:.0f} s".format(document, sum(ran.values()), len(not_run),
                                                               time.monotonic() - started))
    for where, language, why in not_run:
        print("  not run here: {} ({}): {}".format(where, language, why))
    check_listing(document, ran, not_run, listed(os.path.join(source_dir, LISTING)))


if __name__ == "__main__":
    main()
