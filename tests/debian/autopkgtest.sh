#!/bin/sh
# Builds the Debian packages from a copy of the sources and runs their
# autopkgtest (debian/tests) with Debian's autopkgtest, in a testbed made
# for the run: a Debian 12 (bookworm) chroot that mmdebstrap makes from the
# package sources apt already uses, with what the tests depend on (and
# dpkg-dev, which unpacks the source package) already in it. Nothing is
# installed on this machine: the chroot is unpacked afresh into the scratch
# folder for each test alone (a chroot cannot be reverted: what the tool
# test installs, consumer would find), and /proc, /dev and /sys are mounted
# in it in a mount namespace of its own, gone when autopkgtest ends. Then
# the tool test runs on stand-ins for a broken tool, and must fail on each.
#
# The chroot's tarball is made once and kept in CACHE (the kernel tests'
# cache) under a name that follows the packages it is made with, so that a
# change of debian/tests/control makes a new one; remove it to fetch newer
# packages.
#
#   autopkgtest.sh SOURCE_DIR CACHE
#
# Exit status: 0 pass, 1 fail, 77 skipped (not root, a tool missing, or apt
# knows no Debian 12 package source).
set -eu
src=$1
cache=$2
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$here/../lib/common.sh"
# shellcheck source=SCRIPTDIR/packages.sh
. "$here/packages.sh"
need_debian_tools dpkg-buildpackage dpkg-deb dh autopkgtest mmdebstrap apt-get unshare flock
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

copy_sources "$src" "$tmp/out/avx2check"
build_packages "$tmp/out/avx2check"
changes=$(find "$tmp/out" -maxdepth 1 -name '*.changes')
[ -n "$changes" ] || fail "dpkg-buildpackage made no .changes"

# testbed_run NAME AUTOPKGTEST_OPTIONS...: autopkgtest of the packages in a
# testbed of its own, $tmp/NAME/root, unpacked afresh (a chroot cannot be
# reverted, and what one test installs would still be there for the next);
# its summary in $tmp/NAME/results/summary. The folder $stand_ins is
# copied to /opt/stand-ins in the testbed first.
testbed_run() {
  run=$tmp/$1 autopkgtest_status=0
  shift
  mkdir -p "$run/root" && tar -C "$run/root" -xf "$testbed" --exclude=./dev && mkdir "$run/root/dev" ||
    fail "cannot unpack the testbed $testbed"
  cp -R "$stand_ins" "$run/root/opt/stand-ins" || fail "cannot copy the stand-ins into the testbed"
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --propagation private sh -c '
    root=$1
    shift
    mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" && mount -t sysfs sysfs "$root/sys" &&
      exec "$@"' sh "$run/root" \
    autopkgtest --output-dir "$run/results" --timeout-test=600 "$@" "$changes" -- chroot "$run/root" \
    >"$run/autopkgtest.log" 2>&1 || autopkgtest_status=$?
  [ -s "$run/results/summary" ] || {
    tail -n 60 "$run/autopkgtest.log" >&2
    fail "autopkgtest gave no summary (exit status $autopkgtest_status)"
  }
  echo "autopkgtest summary:"
  cat "$run/results/summary"
  # 4: a test failed, which the caller tells from the summary.
  [ "$autopkgtest_status" = 0 ] || [ "$autopkgtest_status" = 4 ] || {
    tail -n 60 "$run/autopkgtest.log" >&2
    fail "autopkgtest exited $autopkgtest_status"
  }
}

# The tool test must fail on a broken tool: each stand-in, first on PATH in
# place of the installed avx2check, is a test of its own beside tool, in
# tool's testbed (debian/tests/control and these, as autopkgtest's control).
stand_ins=$tmp/stand-ins
cp "$src/debian/tests/control" "$tmp/control" || fail "cannot copy debian/tests/control"
broken=
while read -r name lines; do
  mkdir -p "$stand_ins/$name" && printf '#!/bin/sh\n%s\n' "$lines" >"$stand_ins/$name/avx2check" &&
    chmod 0755 "$stand_ins/$name/avx2check" || fail "cannot make the stand-in $name"
  # shellcheck disable=SC2016 # PATH is the testbed's
  printf '\nTest-Command: PATH=/opt/stand-ins/%s:$PATH sh debian/tests/tool\nFeatures: test-name=%s\nDepends: avx2check\n' \
    "$name" "$name" >>"$tmp/control"
  broken="$broken $name"
done <<'EOF_STAND_INS'
exit_status_3 echo '{"avx2_compatible":true}'; exit 3
standard_error echo '{"avx2_compatible":true}'; echo note >&2
junk echo '{"avx2_compatible":yes}'
EOF_STAND_INS

# Each test of debian/tests/control alone, with what it depends on and
# nothing more: consumer has libavx2check-dev and what that depends on.
for test in $(sed -n 's/^Tests: *//p' "$src/debian/tests/control" | tr ',' ' '); do
  set -- --test-name="$test"
  if [ "$test" = tool ]; then
    for name in $broken; do set -- "$@" --test-name="$name"; done
  fi
  testbed_run "$test" --override-control="$tmp/control" "$@"
  grep -Eq "^$test +PASS" "$tmp/$test/results/summary" || {
    tail -n 40 "$tmp/$test/autopkgtest.log" >&2
    fail_later "the autopkgtest $test did not pass"
  }
done
for name in $broken; do
  if grep -Eq "^$name +FAIL" "$tmp/tool/results/summary"; then
    echo "debian/tests/tool fails on the stand-in $name, as it must"
  else
    fail_later "debian/tests/tool does not fail on the stand-in $name: $(grep "^$name " "$tmp/tool/results/summary")"
  fi
done
exit $status
