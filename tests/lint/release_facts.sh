#!/bin/sh
# No release fact in the tests, nor in the documents' commands
# (release_facts.py, with the python3 that reads Markdown).
#
#   release_facts.sh SOURCE_DIR
set -eu
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools git:git
"$markdown_python" -B "$(dirname "$0")/release_facts.py" "$1"
