#!/bin/sh
# Builds the Debian packages a second time and compares every .deb byte for
# byte with the first build, debian.build's, of a copy of the sources (with
# DEB_CXXFLAGS_APPEND=-march=x86-64-v3, given to the second too). The
# second, after the first has ended and as elsewhere in lib/sh/common.sh
# makes a second build (in another folder, under umask 077, every file's
# time changed, in another time zone), is of what git archive makes of a
# commit of them, the orig tarball, unpacked as a user unpacks it, with no
# repository around it and a git on PATH that fails the test if anything
# runs it.
#
#   reproducible.sh SOURCE_DIR PACKAGES
#
# PACKAGES is the folder debian.build built them in (build.sh).
set -eu
src=$1
first=$2
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
# shellcheck source=SCRIPTDIR/lib/packages.sh
. "$here/lib/packages.sh"
require_tools dpkg-buildpackage:dpkg-dev dpkg-deb:dpkg-dev dh:debhelper git:git

copy_sources "$src" "$tmp/checkout"
commit_sources "$tmp/checkout" "$commit_time"
second=$tmp/a-second-folder-with-a-longer-name
mkdir -p "$tmp/no-git"
cat >"$tmp/no-git/git" <<EOF_GIT
#!/bin/sh
echo "git \$*" >>"$tmp/git-ran"
exit 1
EOF_GIT
chmod +x "$tmp/no-git/git"
# The orig tarball, git archive's of the commit, beside $second/avx2check,
# which holds what it unpacks to; then the packages built there, beside it.
unpack_orig() {
  orig=$second/avx2check_$(upstream_version "$tmp/checkout").orig.tar.gz
  mkdir -p "$second/avx2check" &&
    git -C "$tmp/checkout" archive --format=tar.gz --prefix=avx2check-1/ -o "$orig" HEAD &&
    tar -C "$second/avx2check" --strip-components=1 --no-same-owner --no-same-permissions -xzf "$orig" ||
    fail "cannot unpack git archive's output"
  [ ! -e "$second/avx2check/.git" ] || fail "git archive's output holds .git"
}
second_build() {
  DEB_CXXFLAGS_APPEND=-march=x86-64-v3 PATH=$tmp/no-git:$PATH GIT_CEILING_DIRECTORIES=$tmp \
    build_packages "$second/avx2check"
}
elsewhere "$second/avx2check" unpack_orig second_build
[ ! -e "$tmp/git-ran" ] || fail_later "the build from git archive's output ran git: $(cat "$tmp/git-ran")"

debs=$(cd "$first" && ls ./*.deb) || fail "the first build made no .deb"
[ "$debs" = "$(cd "$second" && ls ./*.deb)" ] || fail "the two builds made different packages"
for deb in $debs; do
  deb=${deb#./}
  sha256sum "$first/$deb" | sed 's|  .*/|  |'
  cmp "$first/$deb" "$second/$deb" || fail_later "the two builds' $deb differ"
done
exit $status
