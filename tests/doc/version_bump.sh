#!/bin/sh
# The next release, at a distance: in a copy of the sources, doc/releasing.md
# makes a new version exactly as it says (version_bump.py: its blocks as
# written, the version bump and the release's commit included, up to the
# workflows), to a version that no file of the sources names, made up at
# this run (the next patch, minor or major version of the project's, in
# turn), on a release date a day before the commit is made (or, when the
# current release is that recent, the day after the current release's). An unpacked
# release lies in the copy meanwhile, untracked, as a reader checking one
# may leave it (a second RPM spec file, the prebuilt tools). There, every test
# that reads the version must run and pass, in each preset that has it:
# - musl and windows, configured, built and packed (the workflows' steps but
#   their test steps): the archives, the source archive, the winget and
#   Scoop manifests, the exe's version resource, the manual pages (Linux);
# - default (configured by the checklist's step 2, not built): the Debian
#   packages (built, lintian, a revision) and the RPM packages (built,
#   rpmlint, the tools the Linux release's), and the documents that write
#   <version>, run as written on the copy's own release trees.
# Then the release's one date: the manual pages, CHANGELOG.md, the Debian
# and RPM changelogs, both archives' RELEASE and winget's ReleaseDate give
# the date the bump set. A file the bump leaves behind, a release fact
# written out where <version> belongs, or a test that names one, fails here.
#
# What the copy can share it shares: the Wine prefix of the suite's windows
# build, when there is one (a new one takes minutes).
#
#   version_bump.sh SOURCE_DIR VERSION
set -eu
src=$1
version=$2
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools git:git dpkg-parsechangelog:dpkg-dev groff:groff-base mandoc:mandoc

case $version in
  *.*.*) ;;
  *) fail "the project's version \"$version\" is not MAJOR.MINOR.PATCH" ;;
esac
major=${version%%.*} rest=${version#*.}
minor=${rest%%.*} patch=${rest#*.}
set -- "$major.$minor.$((patch + 1))" "$major.$((minor + 1)).0" "$((major + 1)).0.0"
turn=$(($$ % 3))
while [ "$turn" -gt 0 ]; do
  first=$1
  shift
  set -- "$@" "$first"
  turn=$((turn - 1))
done
new=
for candidate in "$@"; do
  if ! git -C "$src" grep -qwF "$candidate" -- . 2>/dev/null; then
    new=$candidate
    break
  fi
  echo "$candidate: a file of the sources names it already"
done
[ -n "$new" ] || fail "every next version of $version ($*) is named by a file of the sources"

copy="$tmp/the next release/avx2check"
mkdir -p "$copy"
checkout_sources "$src" "$copy" "$commit_time"
# A release unpacked for checking, left in the checkout, untracked.
mkdir -p "$copy/release/avx2check-$version/bin"
cp "$copy/packaging/rpm/avx2check.spec" "$copy/release/avx2check-$version/"
for tool in "$src/build/musl/avx2check" "$src/build/windows/avx2check.exe"; do
  [ ! -f "$tool" ] || cp "$tool" "$copy/release/avx2check-$version/bin/"
done
echo "in $copy, an unpacked release, untracked: $(cd "$copy" && find release -type f | tr '\n' ' ')"

# The release's date: the day before the commit (today), unless that is no
# later than the current release's, as Debian's changelog must have it;
# then the day after the current release's, which may be to come.
current=$(sed -n 's/^set(AVX2CHECK_RELEASE_DATE \([0-9-]*\))$/\1/p' "$src/CMakeLists.txt")
date=$(date -u -d yesterday +%F)
after=$(date -u -d "$current + 1 day" +%F) || fail "CMakeLists.txt's AVX2CHECK_RELEASE_DATE is no date: $current"
[ "$(printf '%s\n' "$after" "$date" | sort | tail -n 1)" = "$date" ] || date=$after
man_pages="doc.man_page doc.explain_page" revision=debian.revision
if [ "$(printf '%s\n' "$date" "$(date -u +%F)" | sort | tail -n 1)" != "$(date -u +%F)" ]; then
  # On the current release's own day, a later one is to come: mandoc warns
  # of a date to come, and a revision made today would be dated before the
  # release it revises. Those checks wait for a later day (the manual pages'
  # dates are checked below all the same).
  echo "the current release is dated $current: the next is dated $date, to come;" \
    "the manual pages' checks and debian.revision wait for a later day"
  man_pages='' revision=''
fi
echo "the checklist, in a copy of the sources, from version $version to $new, released $date:"
(
  export GIT_AUTHOR_NAME='avx2check publisher' GIT_AUTHOR_EMAIL=publisher@example.invalid
  export GIT_COMMITTER_NAME="$GIT_AUTHOR_NAME" GIT_COMMITTER_EMAIL="$GIT_AUTHOR_EMAIL"
  unset GIT_AUTHOR_DATE GIT_COMMITTER_DATE SOURCE_DATE_EPOCH
  "$markdown_python" -B "$(dirname "$0")/version_bump.py" "$copy" "$new" "$date"
) || fail "the checklist's steps did not succeed"
[ -z "$(git -C "$copy" status --porcelain --untracked-files=no)" ] ||
  fail "the checklist's steps left changes it did not commit: $(git -C "$copy" status --porcelain --untracked-files=no)"

# The Wine prefix of the suite's windows build, shared.
if [ -d "$src/build/windows/wine" ]; then
  mkdir -p "$copy/build/windows"
  ln -s "$src/build/windows/wine" "$copy/build/windows/wine"
fi

# run_tests PRESET TEST...: the preset's tests named, in the copy's build,
# each of which must run and pass.
run_tests() {
  _preset=$1
  shift
  _names=$(printf '%s\n' "$@" | sed 's/[.]/\\./g' | tr '\n' '|' | sed 's/|$//')
  (cd "$copy/build/$_preset" && env -u AVX2CHECK_SUITE_RUN ctest -R "^($_names)\$" --output-on-failure \
    --no-tests=error) >"$tmp/$_preset.log" 2>&1 || {
    cat "$tmp/$_preset.log"
    fail "$_preset, at version $new: the tests that read the version do not pass"
  }
  grep -E 'tests passed|Test +#' "$tmp/$_preset.log"
  for _test in "$@"; do
    grep -Eq "Test +#[0-9]+: $_test \.+ +Passed" "$tmp/$_preset.log" ||
      fail "$_preset: $_test did not run and pass in the copy, at version $new"
  done
}

started=$(date +%s)
for preset in musl windows; do
  (cd "$copy" && cmake --preset "$preset" && cmake --build --preset "$preset" && cpack --preset "$preset") \
    >"$tmp/$preset-build.log" 2>&1 || {
    tail -n 40 "$tmp/$preset-build.log" >&2
    fail "the $preset workflow's steps but its tests did not succeed in the copy"
  }
done
echo "musl and windows configured, built and packed in $(($(date +%s) - started)) s"
# shellcheck disable=SC2086 # none, or two names
run_tests musl package.archive package.source_archive consumer.version_rule $man_pages
run_tests windows package.archive package.manifests windows.resources

# The default preset's own tests of the version: what the musl preset ran
# above is not run again, and they need no build of it.
given=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$copy/build/default/CMakeCache.txt" 2>/dev/null || true)
[ "$given" = "$new" ] || fail "the copy, configured by the checklist's step 2, has version \"$given\", not $new"
# shellcheck disable=SC2086 # none, or one name
set -- debian.build debian.package $revision debian.changelog_version rpm.build rpm.lint rpm.same_tools \
  doc.workflows
documents=$(cd "$copy" && grep -l -e '<version>' -e '<archive>' README.md doc/*.md examples/*/README.md)
for document in $documents; do
  set -- "$@" "doc.runs.$document"
done
run_tests default "$@"

# The release's one date, wherever it is given.
{
  echo "CHANGELOG.md $(sed -n "s/^## $new (\\(.*\\))\$/\\1/p" "$copy/CHANGELOG.md")"
  echo "debian/changelog $(date -u -d "$(dpkg-parsechangelog -l "$copy/debian/changelog" -S Date)" +%F)"
  echo "packaging/rpm/avx2check.spec $(date -u -d "$(sed -n '/^%changelog$/{n;s/^\* \(... ... [0-9]* [0-9]*\) .*/\1/p;}' \
    "$copy/packaging/rpm/avx2check.spec")" +%F)"
  for page in avx2check.1 avx2check-explain.1; do
    echo "$page $(sed -n 's/^\.TH [^ ]* 1 \([0-9-]*\) .*/\1/p' "$copy/build/musl/$page")"
  done
  tar -xzOf "$copy/build/musl/package/avx2check-$new-linux-x86_64.tar.gz" "avx2check-$new-linux-x86_64/RELEASE" |
    sed -n 's/^date /the Linux archive'"'"'s RELEASE /p'
  "$markdown_python" -c 'import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())' \
    "$copy/build/windows/package/avx2check-$new-windows-x86_64.zip" "avx2check-$new-windows-x86_64/RELEASE" |
    sed -n 's/^date /the Windows ZIP'"'"'s RELEASE /p'
  sed -n "s/^ReleaseDate: '\\(.*\\)'\$/winget's ReleaseDate \\1/p" \
    "$copy/build/windows/package/winget/avx2check.avx2check.installer.yaml"
} >"$tmp/dates"
echo "the release's date, $date, the commit's day $(TZ=UTC git -C "$copy" log -1 --format=%cd --date=format-local:%F):"
cat "$tmp/dates"
[ "$(wc -l <"$tmp/dates")" = 8 ] || fail_later "not every place that gives the release's date was found"
while read -r line; do
  [ "${line##* }" = "$date" ] || fail_later "$line: not the release's date, $date"
done <"$tmp/dates"
exit $status
