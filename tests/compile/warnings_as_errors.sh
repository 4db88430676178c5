#!/bin/sh
# Checks that warnings stop a build of avx2check by default, and that a
# packager can let them through with cmake --compile-no-warning-as-error:
# builds the tool twice with a header forced into every source that only
# warns.
#
#   warnings_as_errors.sh SOURCE_DIR CMAKE_ARGS...
set -eu
src=$1
shift
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
printf '#warning "a warning the test put here"\n' >"$tmp/warn.h"
CXXFLAGS="-include $tmp/warn.h"
export CXXFLAGS

if sh "$here/../lib/bin/build_tool.sh" "$src" "$tmp/strict" "$@" 2>"$tmp/strict.err"; then
  fail "a warning did not stop the build"
fi
line=$(grep -m 1 'error:.*a warning the test put here' "$tmp/strict.err") || {
  cat "$tmp/strict.err" >&2
  fail "the build failed, but not on the warning as an error"
}
echo "by default: $line"

sh "$here/../lib/bin/build_tool.sh" "$src" "$tmp/lenient" "$@" --compile-no-warning-as-error ||
  fail "with --compile-no-warning-as-error the warning still stopped the build"
line=$(grep -m 1 'warning:.*a warning the test put here' "$tmp/lenient.log") || {
  cat "$tmp/lenient.log" >&2
  fail "with --compile-no-warning-as-error the warning was not shown as a warning"
}
echo "with --compile-no-warning-as-error: $line"
