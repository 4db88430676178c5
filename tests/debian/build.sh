#!/bin/sh
# The Debian packages, built once a run from a copy of the sources as a
# packager builds them, for the debian tests that check them (package,
# reproducible, autopkgtest): the .changes, the source package and the .deb
# files land in OUT (a path with no space, which dpkg maps out of the
# packages only then), the log in OUT/avx2check.log. They are built as a
# distribution for x86-64-v3 would build them (DEB_CXXFLAGS_APPEND=
# -march=x86-64-v3), which debian.package checks comes out plain x86-64.
#
#   build.sh SOURCE_DIR OUT
set -eu
src=$1
out=$2
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$here/../lib/common.sh"
# shellcheck source=SCRIPTDIR/packages.sh
. "$here/packages.sh"
need_debian_tools dpkg-buildpackage dpkg-deb dh
case $out in
  *[!-+:.0-9a-zA-Z~/_]*) fail "$out has a character that keeps dpkg from mapping the build path out of the packages" ;;
esac
rm -rf "$out"
copy_sources "$src" "$out/avx2check"
orig_sources "$out/avx2check"
# The README's own build, configured, is in the sources the packager builds:
# the source package must not carry it (debian.package).
quiet cmake -S "$out/avx2check" -B "$out/avx2check/build"
[ -f "$out/avx2check/build/CMakeCache.txt" ] || fail "the README's build made no build/CMakeCache.txt"
DEB_CXXFLAGS_APPEND=-march=x86-64-v3 build_packages "$out/avx2check"
find "$out" -maxdepth 1 -name '*.changes' | grep -q . || fail "dpkg-buildpackage made no .changes"
ls "$out"
