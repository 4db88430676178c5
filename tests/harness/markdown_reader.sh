#!/bin/sh
# The suite's reader of Markdown (tests/lib/bin/markdown.py) reads what a
# line-by-line reader misreads as markdown-it does: the cases are in
# markdown_reader.py.
#
#   markdown_reader.sh
set -u
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
"$markdown_python" -B "$(dirname "$0")/markdown_reader.py" "$(dirname "$markdown_reader")" ||
  fail "the reader of Markdown misreads a case (above)"
