#!/bin/sh
# avx2check-explain's line is valid JSON for every processor and hypervisor
# signature the tests can make: explain_json prints the lines, Python's
# parser reads each one back (explain_json.py).
#
#   explain_json.sh PROGRAM [RUNNER...]
set -u
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools python3:python3
program=$1
shift
# The runner, if any, starts the program.
"$@" "$program" >"$tmp/lines" || fail "$* $program failed"
python3 "$(dirname "$0")/explain_json.py" "$tmp/lines" || fail "a line is not the JSON it should be"
