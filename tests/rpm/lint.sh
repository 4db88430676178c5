#!/bin/sh
# rpmlint, with the project's configuration (packaging/rpm/rpmlint.toml),
# on the spec and on the packages the rpm fixture built (RPMS_DIR): no error
# and no warning; and each filter of it hides a finding, and no other than
# the one it names on the package it names (filters.py).
#
#   lint.sh SOURCE_DIR RPMS_DIR
set -eu
src=$1
rpms_dir=$2
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools rpmlint:rpmlint rpm:rpm 'python3 with tomllib:python3'
python=$found_tool
[ -d "$rpms_dir/RPMS/x86_64" ] || fail "the rpm fixture (rpm.build) built nothing into $rpms_dir"

rpmlint -c "$src/packaging/rpm/rpmlint.toml" "$src/packaging/rpm/avx2check.spec" "$rpms_dir"/RPMS/x86_64/*.rpm \
  "$rpms_dir"/SRPMS/*.rpm >"$tmp/lint" 2>&1 || lint_status=$?
cat "$tmp/lint"
[ -z "${lint_status:-}" ] || fail_later "rpmlint exited with status $lint_status"
grep -Eq '^ *[0-9]+ packages and 1 specfiles checked; 0 errors, 0 warnings' "$tmp/lint" ||
  fail_later "rpmlint reports errors or warnings, or did not check the spec"
grep -E '^[^ ]+: [EW]: ' "$tmp/lint" >&2 && fail_later "rpmlint has findings"

# Each filter hides what it names alone: rpmlint again without them, and
# each filter against its findings, and the same on every package checked.
"$python" -B "$here/filters.py" "$src/packaging/rpm/rpmlint.toml" strip >"$tmp/unfiltered.toml" ||
  fail "cannot leave the filters out of packaging/rpm/rpmlint.toml"
rpmlint -c "$tmp/unfiltered.toml" "$src/packaging/rpm/avx2check.spec" "$rpms_dir"/RPMS/x86_64/*.rpm \
  "$rpms_dir"/SRPMS/*.rpm >"$tmp/findings" 2>&1 || true
packages=$(rpm -qp --qf '%{NAME}.%{ARCH}\n' "$rpms_dir"/RPMS/x86_64/*.rpm &&
  rpm -qp --qf '%{NAME}.src\n' "$rpms_dir"/SRPMS/*.rpm && echo avx2check.spec)
# shellcheck disable=SC2086 # the packages are words
"$python" -B "$here/filters.py" "$src/packaging/rpm/rpmlint.toml" check "$tmp/findings" $packages ||
  fail_later "a filter of packaging/rpm/rpmlint.toml hides nothing, or more than the finding it names on the package it names"
exit $status
