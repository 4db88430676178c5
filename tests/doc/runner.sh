#!/bin/sh
# Shows that the document runner (tests/doc/documents.py) fails a document
# whose block fails: each row a small document run as doc.runs runs one, in
# a scratch folder, and must pass or fail as the row says, and name why. A
# transcript whose command prints the lines under it but exits non-zero
# fails as a sh block does.
#
#   runner.sh
set -eu
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
"$markdown_python" -B - "$(dirname "$0")" "$tmp" <<'EOF_PYTHON' || exit 1
import contextlib, io, os, sys
sys.path.insert(0, sys.argv[1])
import documents

fence = "`" * 3
# name: (document's text, "pass" with what it runs, or "fail" with words of the failure)
rows = {
    "transcript": ("{0}console\n$ echo ok\nok\n{0}\n", "pass", "runs 1 console"),
    "transcript_that_exits_3": ("{0}console\n$ sh -c 'echo ok; exit 3'\nok\n{0}\n", "fail", "exited 3"),
    "transcript_other_lines": ("{0}console\n$ echo ok\nko\n{0}\n", "fail", "not what the document shows"),
    "sh": ("{0}sh\necho ok\n{0}\n", "pass", "runs 1 sh"),
    "sh_that_fails": ("{0}sh\nfalse\necho ok\n{0}\n", "fail", "exited 1"),
    # the blocks run as one shell pasted into: a cd in one holds for the next
    "cd_stays": ("{0}sh\nmkdir sub && cd sub\n{0}\n\n{0}sh\ntest \"${{PWD##*/}}\" = sub\n{0}\n", "pass", "runs 2 sh"),
    "powershell": ("{0}powershell\nGet-Item x\n{0}\n", "fail", "its first line must say so"),
    "powershell_not_run": ("{0}powershell\n# not run here: no PowerShell\nGet-Item x\n{0}\n", "pass", "runs no block"),
}
values = {"gpg_fingerprint": "0" * 40, "keys": "/keys", "private": "/private", "prefix": "/prefix", "version": "0.0.0",
          "sources": "/sources", "scratch": "/scratch"}
failed = False
for name, (text, verdict, words) in rows.items():
    folder = os.path.join(sys.argv[2], name)
    os.makedirs(folder)
    said = io.StringIO()
    try:
        with contextlib.redirect_stdout(said), contextlib.redirect_stderr(said):
            ran, _ = documents.run_blocks(name + ".md", text.format(fence), folder, dict(os.environ), values, {},
                                           folder)
        got, message = "pass", documents.runs(name + ".md", ran)
    except SystemExit:
        got, message = "fail", said.getvalue()
    if got == verdict and words in message:
        print("{}: {}, as it must ({})".format(name, got, words))
    else:
        failed = True
        print("FAIL: {}: the runner says {}, where it must {} with \"{}\":\n{}".format(name, got, verdict, words,
                                                                                    message), file=sys.stderr)
sys.exit(1 if failed else 0)
EOF_PYTHON
