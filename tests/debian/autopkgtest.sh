#!/bin/sh
# Runs the autopkgtest of the Debian packages debian.build made
# (debian/tests) with Debian's autopkgtest, twice over. First as
# doc/platforms.md's recipe runs it, the recipe's own block: in a testbed
# made for the run, a Debian 12 (bookworm) chroot that mmdebstrap makes from
# the package sources apt already uses, with what the tests depend on (and
# dpkg-dev, which unpacks the source package) already in it. The recipe's
# --include must be what debian/tests/control needs, and the mmdebstrap it
# runs is a stand-in that hands it the chroot the real mmdebstrap made once
# with the recipe's own options; the recipe must leave nothing behind. Then
# each test alone, in a testbed of its own
# unpacked afresh (a chroot cannot be reverted: what the tool test installs,
# consumer would find), and the tool test on stand-ins for a broken tool
# (behaviours of lib/sh/stand_in.sh's catalogue), on each of which it must
# fail. Nothing is installed on this machine: each chroot is unpacked into a
# temporary folder, and /proc, /dev and /sys are mounted in it in a mount
# namespace of its own, gone when autopkgtest ends.
#
# The chroot's tarball is made once and kept in CACHE (the testbed
# cache, AVX2CHECK_TESTBED_CACHE) under a name that follows the packages it is made with, so that a
# change of debian/tests/control makes a new one (about 580 MB fetched);
# remove it to fetch newer packages.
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
helpers='markdown stand_in'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
# shellcheck source=SCRIPTDIR/lib/packages.sh
. "$here/lib/packages.sh"
require_tools autopkgtest:autopkgtest mmdebstrap:mmdebstrap apt-get:apt unshare:util-linux flock:util-linux
[ "$(id -u)" = 0 ] || skip "the chroot testbed is made and entered as root"

# The recipe doc/platforms.md gives, its sh block that runs mmdebstrap, is
# what runs: in the folder of the .changes, with <version> filled in, and
# with a mmdebstrap on PATH that hands it the testbed's tarball made once,
# with the recipe's own options, from the package sources apt uses here.
markdown fence "$src/doc/platforms.md" debian-testbed sh >"$tmp/recipe.sh" || exit 1
options=$(sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "$tmp/recipe.sh" | sed -n 's/^mmdebstrap \(.*\) bookworm .*/\1/p' | tr -s ' ')
echo "doc/platforms.md's mmdebstrap: $options"
case " $options " in
  *" --skip=cleanup/apt/lists "*) ;;
  *) fail_later "doc/platforms.md's mmdebstrap lacks --skip=cleanup/apt/lists: autopkgtest finds no package to install" ;;
esac

# What the testbed is made of: Debian 12's package sources as apt has them,
# and the tests' dependencies but our own packages, which the recipe's
# --include must name, no more and no fewer.
sources=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
  awk '$2 ~ /^bookworm(-updates|-security)?$/ && $3 == "main" { print "deb " $1 " " $2 " main" }' | sort -u)
[ -n "$sources" ] || skip "apt knows no Debian 12 (bookworm) package source (apt-get update first)"
include=$({
  echo dpkg-dev
  sed -n 's/^Depends: *//p' "$src/debian/tests/control" | tr ',' '\n' | sed 's/^ *//; s/ .*//'
} | grep -Evx 'avx2check|libavx2check-dev|@|' | sort -u | tr '\n' ',' | sed 's/,$//')
documented=$(echo " $options " | sed -n 's/.* --include=\([^ ]*\) .*/\1/p' | tr ',' '\n' | sort -u | tr '\n' ',' |
  sed 's/,$//')
[ "$documented" = "$include" ] ||
  fail "doc/platforms.md's mmdebstrap includes '$documented'; the tests need dpkg-dev and what debian/tests/control names: $include"
key=$(printf '%s\n' "$sources" "$options" | sha256sum | cut -c1-16)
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
  # shellcheck disable=SC2086 # the recipe's options, split as its shell splits them
  python3 -c 'import os, sys; os.closerange(3, os.sysconf("SC_OPEN_MAX")); os.execvp(sys.argv[1], sys.argv[1:])' \
    mmdebstrap $options --aptopt='Acquire::Check-Valid-Until "false"' \
    bookworm "$testbed.new.tar" "$@" >"$tmp/mmdebstrap.log" 2>&1 &&
    mv "$testbed.new.tar" "$testbed" || {
    tail -n 30 "$tmp/mmdebstrap.log" >&2
    rm -f "$testbed.new.tar"
    exit 1
  }
) 9>"$cache/debian-testbed/lock" || fail "mmdebstrap could not make the testbed $testbed"

changes=$(find "$out" -maxdepth 1 -name '*.changes')
[ -n "$changes" ] || fail "dpkg-buildpackage made no .changes"

mkdir "$tmp/bin" "$tmp/scratch"
cat >"$tmp/bin/mmdebstrap" <<EOF_MMDEBSTRAP
#!/bin/sh
# The recipe's mmdebstrap: its options must be the ones the testbed was made
# with, and its tarball is that testbed.
for output do :; done
case " \$* " in
  " $options bookworm \$output ") ln -s "$testbed" "\$output" ;;
  *) echo "mmdebstrap \$*: not the options the testbed was made with, $options" >&2; exit 1 ;;
esac
EOF_MMDEBSTRAP
# Its temporary folders land in one of the test's own, to be found empty
# after (TMPDIR would reach into the testbed, which has no such folder).
cat >"$tmp/bin/mktemp" <<EOF_MKTEMP
#!/bin/sh
exec /usr/bin/mktemp -p "$tmp/scratch" "\$@"
EOF_MKTEMP
chmod +x "$tmp/bin/mmdebstrap" "$tmp/bin/mktemp"
(cd "$out" && find . | sort) >"$tmp/before"
sed "s/<version>/$(upstream_version "$out/avx2check")/g" "$tmp/recipe.sh" >"$tmp/recipe.run"
(cd "$out" && PATH=$tmp/bin:$PATH sh -e "$tmp/recipe.run") >"$tmp/autopkgtest.log" 2>&1 ||
  autopkgtest_status=$?
echo "autopkgtest summary:"
sed -n '/^tool  *[A-Z]/p; /^consumer  *[A-Z]/p' "$tmp/autopkgtest.log"
for test in tool consumer; do
  grep -Eq "^$test +PASS" "$tmp/autopkgtest.log" || fail_later "the autopkgtest $test did not pass"
done
[ -z "${autopkgtest_status:-}" ] && [ "$status" = 0 ] || {
  tail -n 60 "$tmp/autopkgtest.log" >&2
  fail "doc/platforms.md's autopkgtest recipe exited ${autopkgtest_status:-0}"
}
# The recipe leaves nothing: not in the sources, not in the temporary folder.
(cd "$out" && find . | sort) >"$tmp/after"
if ! cmp -s "$tmp/before" "$tmp/after"; then
  diff "$tmp/before" "$tmp/after" | head -n 10 >&2
  fail_later "the autopkgtest recipe left files beside the .changes or in the sources"
fi
[ -z "$(ls -A "$tmp/scratch")" ] || fail_later "the autopkgtest recipe left $(ls -A "$tmp/scratch") in its temporary folder"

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
for name in true_exit_3 noise_on_stderr yes_for_true; do
  mkdir -p "$stand_ins/$name" || fail "cannot make $stand_ins/$name"
  stand_in "$stand_ins/$name/avx2check" "$name"
  # shellcheck disable=SC2016 # PATH is the testbed's
  printf '\nTest-Command: PATH=/opt/stand-ins/%s:$PATH sh debian/tests/tool\nFeatures: test-name=%s\nDepends: avx2check\n' \
    "$name" "$name" >>"$tmp/control"
  broken="$broken $name"
done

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
