#!/bin/sh
# The Debian packages, built once a run as doc/platforms.md's Debian section
# says, its build block as written, for the debian tests that check them
# (package, reproducible, autopkgtest). In OUT (a path with no space, which
# dpkg maps out of the packages only then): the release's source archive,
# made as doc/releasing.md makes it (git archive of a commit of a copy of
# the sources), and the sources it unpacks to with the README's own build
# configured in them, as a developer who built there has them, which the
# source package must not carry (debian.package). The block then runs
# there; its packages and the source package land in OUT, its output in
# OUT/avx2check.log, and OUT/avx2check names the sources it built. They are
# built as a distribution for x86-64-v3 would build them
# (DEB_CXXFLAGS_APPEND=-march=x86-64-v3), which debian.package checks comes
# out plain x86-64.
#
#   build.sh SOURCE_DIR OUT
set -eu
src=$1
out=$2
here=$(dirname "$0")
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
# shellcheck source=SCRIPTDIR/lib/packages.sh
. "$here/lib/packages.sh"
require_tools dpkg-buildpackage:dpkg-dev dpkg-deb:dpkg-dev dh:debhelper git:git
case $out in
  *[!-+:.0-9a-zA-Z~/_]*) fail "$out has a character that keeps dpkg from mapping the build path out of the packages" ;;
esac

# The block of the Debian section that runs dpkg-buildpackage.
markdown fence "$src/doc/platforms.md" debian-build sh >"$tmp/block.sh" || exit 1

rm -rf "$out"
mkdir -p "$out"
copy_sources "$src" "$tmp/sources"
upstream=$(upstream_version "$tmp/sources") || fail "dpkg-parsechangelog cannot read debian/changelog"
commit_sources "$tmp/sources" "$commit_time"
archive=avx2check-$upstream.tar.gz
git -C "$tmp/sources" archive --format=tar.gz --prefix="avx2check-$upstream/" -o "$out/$archive" HEAD ||
  fail "git archive cannot make the source archive $archive"
tar -C "$out" -xzf "$out/$archive" || fail "cannot unpack $archive"
quiet cmake -S "$out/avx2check-$upstream" -B "$out/avx2check-$upstream/build"
[ -f "$out/avx2check-$upstream/build/CMakeCache.txt" ] || fail "the README's build made no build/CMakeCache.txt"

sed "s/<version>/$upstream/g" "$tmp/block.sh" >"$tmp/block.run"
echo "doc/platforms.md's build block, in $out:"
cat "$tmp/block.run"
# The packages' time is debian/changelog's: dpkg sets SOURCE_DATE_EPOCH from
# it unless it is set already.
(cd "$out" && unset SOURCE_DATE_EPOCH && DEB_CXXFLAGS_APPEND=-march=x86-64-v3 sh -e "$tmp/block.run") \
  >"$out/avx2check.log" 2>&1 || {
  tail -n 60 "$out/avx2check.log" >&2
  fail "doc/platforms.md's build block did not succeed in $out (log: $out/avx2check.log)"
}
ln -s "avx2check-$upstream" "$out/avx2check"
find "$out" -maxdepth 1 -name '*.changes' | grep -q . || fail "dpkg-buildpackage made no .changes"
ls "$out"
