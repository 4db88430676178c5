#!/bin/sh
# A distribution's revision of the packages, as doc/platforms.md's part
# debian-revision makes one, its block as written: in a copy of the sources
# debian.build unpacked, beside the same orig tarball, dch -v makes
# <version>-2 as the package's maintainer, and dpkg-buildpackage builds it.
# The revision is the maintainer's (no non-maintainer upload), carries the
# upstream version with revision 2, and lintian --pedantic --display-info
# shows nothing on its .changes: a later upload is as clean as the first.
#
#   revision.sh SOURCE_DIR PACKAGES
#
# PACKAGES is the folder debian.build built them in (build.sh).
set -eu
src=$1
out=$2
here=$(dirname "$0")
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
# shellcheck source=SCRIPTDIR/lib/packages.sh
. "$here/lib/packages.sh"
require_tools dch:devscripts dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian

markdown fence "$src/doc/platforms.md" debian-revision sh >"$tmp/block.sh" || exit 1
upstream=$(upstream_version "$out/avx2check") || fail "dpkg-parsechangelog cannot read debian.build's debian/changelog"
mkdir "$tmp/revision"
cp -R "$out/avx2check-$upstream" "$tmp/revision/" || fail "cannot copy debian.build's sources"
cp "$out/avx2check_$upstream.orig.tar.gz" "$tmp/revision/" || fail "debian.build left no orig tarball"
sed "s/<version>/$upstream/g" "$tmp/block.sh" >"$tmp/block.run"
echo "doc/platforms.md's revision block:"
cat "$tmp/block.run"
(cd "$tmp/revision" && unset SOURCE_DATE_EPOCH DEBEMAIL DEBFULLNAME EMAIL NAME && sh -e "$tmp/block.run") \
  >"$tmp/revision.log" 2>&1 || {
  tail -n 60 "$tmp/revision.log" >&2
  fail "doc/platforms.md's revision block did not succeed"
}

changelog=$tmp/revision/avx2check-$upstream/debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
echo "the revision: $version"
[ "$version" = "$upstream-2" ] || fail_later "the revision is $version, not $upstream-2"
if dpkg-parsechangelog -l "$changelog" -S Changes | grep -i 'non-maintainer'; then
  fail_later "the revision is a non-maintainer's upload, not the maintainer's"
fi
changes=$tmp/revision/avx2check_${upstream}-2_amd64.changes
[ -f "$changes" ] || fail "the revision made no $(basename "$changes")"
lintian_clean "$changes" ||
  fail_later "lintian --pedantic --display-info has findings on the revision, $(basename "$changes")"
exit $status
