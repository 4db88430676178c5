#!/bin/sh
# Checks, without running them, that each document has the shell blocks
# tests/doc/blocks.txt lists: how many it runs of each language, and each
# block it leaves out and why (tests/doc/documents.py --listing). The
# documents' runs, doc.runs.<document>, check the same of what they ran.
#
#   blocks.sh SOURCE_DIR DOCUMENT...
set -eu
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
"$markdown_python" -B "$(dirname "$0")/documents.py" --listing "$@" || exit
