#!/bin/sh
# Runs the autopkgtest of the Debian packages debian.build made (debian/tests) with Debian's autopkgtest, in a testbed made
# for the run: a Debian 12 (bookworm) chroot that mmdebstrap makes from the
# package sources apt already uses, with what the tests depend on (and
# dpkg-dev, which unpacks the source package) already in it. Nothing is
# installed on this machine: the chroot is unpacked afresh into the scratch
# folder, and /proc, /dev and /sys are mounted in it in a mount namespace of
# its own, gone when autopkgtest ends.
#
# The chroot's tarball is made once and kept in CACHE (the kernel tests'
# cache) under a name that follows the packages it is made with, so that a
# change of debian/tests/control makes a new one; remove it to fetch newer
# packages.
#
#   autopkgtest.sh SOURCE_DIR CACHE PACKAGES
#
# PACKAGES is the folder debian.build built them in (build.sh).
#
# Exit status: 0 pass, 1 fail, 77 skipped (not root, a tool missing, or apt
# knows no Debian 12 package source).
set -eu
src=$1
cache=$2
out=$3
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$here/../lib/common.sh"
# shellcheck source=SCRIPTDIR/packages.sh
. "$here/packages.sh"
need_debian_tools autopkgtest mmdebstrap apt-get unshare flock
[ "$(id -u)" = 0 ] || skip "the chroot testbed is made and entered as root"

# What the testbed is made of: Debian 12's package sources as apt has them,
# and the tests' dependencies but our own packages.
sources=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
  awk '$2 ~ /^bookworm(-updates|-security)?$/ && $3 == "main" { print "deb " $1 " " $2 " main" }' | sort -u)
[ -n "$sources" ] || skip "apt knows no Debian 12 (bookworm) package source (apt-get update first)"
include=$({
  echo dpkg-dev
  sed -n 's/^Depends: *//p' "$src/debian/tests/control" | tr ',' '\n' | sed 's/^ *//; s/ .*//'
} | grep -Evx 'avx2check|libavx2check-dev|@|' | sort -u | tr '\n' ',' | sed 's/,$//')
key=$(printf '%s\n' "$sources" "$include" | sha256sum | cut -c1-16)
testbed=$cache/debian-testbed/bookworm-$key.tar
echo "testbed: $testbed (with $include)"
mkdir -p "$cache/debian-testbed" || fail "cannot make $cache/debian-testbed"
(
  flock 9
  [ -s "$testbed" ] && exit 0
  set --
  while IFS= read -r line; do set -- "$@" "$line"; done <<EOF_SOURCES
$sources
EOF_SOURCES
  # The package sources' own settings: a mirror's Release file may be older
  # than its Valid-Until (as apt here is told to accept). mmdebstrap hands
  # apt a shell command that writes to the lowest free descriptor, and sh
  # (dash) cannot name one above 9: under a CTest that holds many open (a
  # nested suite, say) it failed with "Bad fd number". It starts with none
  # open but the three standard ones.
  python3 -c 'import os, sys; os.closerange(3, os.sysconf("SC_OPEN_MAX")); os.execvp(sys.argv[1], sys.argv[1:])' \
    mmdebstrap --variant=apt --skip=cleanup/apt/lists --aptopt='Acquire::Check-Valid-Until "false"' \
    --include="$include" bookworm "$testbed.new.tar" "$@" >"$tmp/mmdebstrap.log" 2>&1 &&
    mv "$testbed.new.tar" "$testbed" || {
    tail -n 30 "$tmp/mmdebstrap.log" >&2
    rm -f "$testbed.new.tar"
    exit 1
  }
) 9>"$cache/debian-testbed/lock" || fail "mmdebstrap could not make the testbed $testbed"

changes=$(find "$out" -maxdepth 1 -name '*.changes')
[ -n "$changes" ] || fail "dpkg-buildpackage made no .changes"

root=$tmp/testbed
mkdir "$root" && tar -C "$root" -xf "$testbed" --exclude=./dev && mkdir "$root/dev" ||
  fail "cannot unpack the testbed $testbed"
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount --propagation private sh -c '
  root=$1
  shift
  mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" && mount -t sysfs sysfs "$root/sys" &&
    exec "$@"' sh "$root" \
  autopkgtest --output-dir "$tmp/results" --timeout-test=600 "$changes" -- chroot "$root" \
  >"$tmp/autopkgtest.log" 2>&1 || autopkgtest_status=$?
[ -s "$tmp/results/summary" ] || {
  tail -n 60 "$tmp/autopkgtest.log" >&2
  fail "autopkgtest gave no summary (exit status ${autopkgtest_status:-0})"
}
echo "autopkgtest summary:"
cat "$tmp/results/summary"
[ -z "${autopkgtest_status:-}" ] || {
  tail -n 60 "$tmp/autopkgtest.log" >&2
  fail "autopkgtest exited $autopkgtest_status"
}
for test in tool consumer; do
  grep -Eq "^$test +PASS" "$tmp/results/summary" || fail_later "the autopkgtest $test did not pass"
done
exit $status
