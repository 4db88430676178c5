#!/bin/sh
# rpmlint, with the project's configuration (packaging/rpm/rpmlint.toml),
# on the spec and on the packages the rpm fixture built (RPMS_DIR): no error
# and no warning.
#
#   lint.sh SOURCE_DIR RPMS_DIR
set -eu
src=$1
rpms_dir=$2
# shellcheck source=SCRIPTDIR/../lib/sh/common.sh
. "$(dirname "$0")/../lib/sh/common.sh"
require_tools rpmlint:rpmlint
[ -d "$rpms_dir/RPMS/x86_64" ] || fail "the rpm fixture (rpm.build) built nothing into $rpms_dir"

rpmlint -c "$src/packaging/rpm/rpmlint.toml" "$src/packaging/rpm/avx2check.spec" "$rpms_dir"/RPMS/x86_64/*.rpm \
  "$rpms_dir"/SRPMS/*.rpm >"$tmp/lint" 2>&1 || lint_status=$?
cat "$tmp/lint"
[ -z "${lint_status:-}" ] || fail_later "rpmlint exited with status $lint_status"
grep -Eq '^ *[0-9]+ packages and 1 specfiles checked; 0 errors, 0 warnings' "$tmp/lint" ||
  fail_later "rpmlint reports errors or warnings, or did not check the spec"
grep -E '^[^ ]+: [EW]: ' "$tmp/lint" >&2 && fail_later "rpmlint has findings"
exit $status
