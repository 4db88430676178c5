#!/bin/sh
# Every part of the sources that a test reads is marked by its name, and
# every part marked is read: read_parts.py says what it checks, run by the
# python3 that has the reader's markdown_it.
#
#   read_parts.sh SOURCE_DIR
set -u
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
"$markdown_python" -B "$(dirname "$0")/read_parts.py" "$@"
