#!/bin/sh
# Runs shellcheck (-x, severity warning and above) over every shell script of
# the sources: the files git knows of, committed or not yet (every file under
# SOURCE_DIR, build folders left out, outside a git checkout), that end in
# .sh or start with a #! line naming sh, bash or dash. A script added later
# is checked without being listed anywhere.
#
#   sh shellcheck.sh SOURCE_DIR
# Exits 77 when shellcheck is missing.
set -u
src=$1
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools shellcheck:shellcheck
cd "$src" || fail "cannot enter $src"

if [ "$(git rev-parse --is-inside-work-tree 2>/dev/null)" = true ]; then
  git ls-files --cached --others --exclude-standard >"$tmp/files" ||
    fail "git cannot list the files of $src"
else
  # A build folder holds CMakeCache.txt; its scripts are not ours.
  find . -type d \( -name .git -o -exec test -e '{}/CMakeCache.txt' ';' \) -prune -o -type f -print |
    sed 's|^\./||' >"$tmp/files"
fi

set --
while IFS= read -r file; do
  [ -f "$file" ] || continue  # deleted, not yet committed
  case $file in
    *.sh) ;;
    *) head -n 1 "$file" | grep -Eq '^#! *(/usr)?/bin/(env +)?(sh|bash|dash)( |$)' || continue ;;
  esac
  set -- "$@" "$file"
done <"$tmp/files"
[ $# -gt 0 ] || fail "no shell script found in $src"

echo "checking $# scripts:" "$@"
shellcheck -x -S warning -- "$@" || fail "shellcheck warns about the scripts above"
