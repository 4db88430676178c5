#!/bin/sh
# Shows that require_tools (tests/lib/sh/common.sh), the one check of the
# tools a test needs, finds each kind of tool it takes (a program on PATH, a
# file by its path, a python3 with modules, the first of several) and leaves
# where in found_tool; and that a tool not here ends the test with the one
# message, "SKIP: TOOL is not installed (Debian: PACKAGE)" and status 77, or
# under CI=true fails it (status 1) with that message on standard error, as
# not_installed does for a tool a test finds another way.
#
#   tool_check.sh
set -u
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools python3:python3
common=$(cd "$(dirname "$0")/../lib/sh" && pwd)/common.sh
bin=$tmp/bin
mkdir -p "$bin" "$tmp/modules" || fail "cannot make $bin"
printf '#!/bin/sh\n' >"$bin/present" && chmod +x "$bin/present" || fail "cannot make $bin/present"
: >"$tmp/file" && : >"$tmp/modules/stand_in_module.py" || fail "cannot make the files in $tmp"
python=$(python_with json) || fail "python3 cannot import json"

# check CI STATUS OUTPUT COMMAND...: COMMAND (require_tools or not_installed
# and its arguments) run by a script that sources common.sh, with CI set to
# CI, must exit with STATUS and print OUTPUT alone (standard output and
# error together); a script that goes on prints "found: $found_tool".
check() {
  _ci=$1 _status=$2 _expected=$3
  shift 3
  CI=$_ci PATH=$bin:$PATH PYTHONPATH=$tmp/modules sh -c '. "$0"; "$@"; echo "found: $found_tool"' \
    "$common" "$@" >"$tmp/out" 2>&1
  _got=$?
  if [ "$_got" != "$_status" ] || [ "$(cat "$tmp/out")" != "$_expected" ]; then
    fail_later "CI=$_ci $*: exit status $_got and \"$(cat "$tmp/out")\", where it must be $_status and \"$_expected\""
  else
    echo "CI=$_ci $*: $_status, $_expected"
  fi
}

for ci in '' true; do
  check "$ci" 0 "found: $bin/present" require_tools present:pkg
  check "$ci" 0 "found: $tmp/file" require_tools "$tmp/file:pkg"
  check "$ci" 0 "found: $python" require_tools 'python3 with json stand_in_module:pkg'
  check "$ci" 0 "found: $tmp/file" require_tools "absent|$tmp/file|present:pkg"
  check "$ci" 0 "found: $bin/present" require_tools "$tmp/file:pkg" present:pkg
done

# What is not here: each kind, several packages, and the first tool missing
# of several, the others named nowhere. The row's tools are split at commas.
while IFS=';' read -r tools message; do
  IFS=,
  # shellcheck disable=SC2086 # the tools, one word each
  set -- $tools
  unset IFS
  check '' 77 "SKIP: $message" require_tools "$@"
  check true 1 "FAIL: cannot run under CI=true: $message" require_tools "$@"
done <<EOF
absent:some-package;absent is not installed (Debian: some-package)
$tmp/none:pkg;$tmp/none is not installed (Debian: pkg)
python3 with no_such_module stand_in_module:python3-x;python3 with no_such_module stand_in_module is not installed (Debian: python3-x)
absent|$tmp/none:one two;absent or $tmp/none is not installed (Debian: one two)
present:pkg,absent:a-pkg,$tmp/none:n-pkg;absent is not installed (Debian: a-pkg)
EOF
check '' 77 "SKIP: Wine is not installed (Debian: wine64)" not_installed Wine:wine64
check true 1 "FAIL: cannot run under CI=true: Wine is not installed (Debian: wine64)" not_installed Wine:wine64
exit $status
