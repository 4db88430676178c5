#!/bin/sh
# The release checklist names every file a new version touches: in a copy
# of the sources, doc/releasing.md's steps before the workflows run as
# written (version_bump.py) for a version that is not the project's, the
# patch number one up, with step 1's version bump; step 2 configures the
# copy with the default preset, which is then built. There the tests that
# read the version must pass, none skipped: debian.changelog_version,
# doc.man_page, consumer.version_rule and package.source_archive, and the
# RPM spec's version and newest %changelog entry must be the new ones. A file
# the bump leaves behind fails one of them.
#
#   version_bump.sh SOURCE_DIR VERSION
set -eu
src=$1
version=$2
# shellcheck source=SCRIPTDIR/../lib/sh/common.sh
. "$(dirname "$0")/../lib/sh/common.sh"
require_tools git:git dpkg-parsechangelog:dpkg-dev groff:groff-base mandoc:mandoc
# shellcheck source=SCRIPTDIR/../lib/sh/markdown.sh
. "$(dirname "$0")/../lib/sh/markdown.sh"
tests='debian.changelog_version doc.man_page consumer.version_rule package.source_archive'

case $version in
  *.*.*) new=${version%.*}.$((${version##*.} + 1)) ;;
  *) fail "the project's version \"$version\" is not MAJOR.MINOR.PATCH" ;;
esac
copy=$tmp/sources
checkout_sources "$src" "$copy" "$commit_time"
echo "the checklist, in a copy of the sources, from version $version to $new:"
# Released today: a date to come is one the manual page's checkers warn of.
"$markdown_python" -B "$(dirname "$0")/version_bump.py" "$copy" "$new" "$(date +%F)" || fail "the checklist's steps did not succeed"

build=$copy/build/default
given=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
[ "$given" = "$new" ] || fail "the copy, configured by the checklist's step 2, has version \"$given\", not $new"
(cd "$copy" && cmake --build --preset default --parallel 4) >"$tmp/build.log" 2>&1 || {
  tail -n 40 "$tmp/build.log" >&2
  fail "the copy does not build"
}
(cd "$build" && ctest -R "^($(echo "$tests" | sed 's/\./\\./g; s/ /|/g'))\$" --output-on-failure \
  --no-tests=error) >"$tmp/ctest.log" 2>&1 || {
  cat "$tmp/ctest.log"
  fail "with version $new, the tests that read the version do not pass: a file the checklist's bump leaves behind"
}
cat "$tmp/ctest.log"
for test in $tests; do
  grep -Eq "Test +#[0-9]+: $test \.+ +Passed" "$tmp/ctest.log" || fail "$test did not run and pass in the copy"
done
# The RPM spec's version and its newest %changelog entry, which the rpm
# tests read from one build a run, too costly to make again here.
spec=$copy/packaging/rpm/avx2check.spec
spec_version=$(sed -n 's/^Version: *//p' "$spec")
latest=$(sed -n '/^%changelog$/{n;s/^\*.* - \([^ ]*\)$/\1/p;}' "$spec")
[ "$spec_version" = "$new" ] && [ "$latest" = "$new-1" ] ||
  fail "packaging/rpm/avx2check.spec: Version $spec_version, newest %changelog entry $latest; expected $new and $new-1"
echo "packaging/rpm/avx2check.spec: Version $spec_version, newest %changelog entry $latest"
