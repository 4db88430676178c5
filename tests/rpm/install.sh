#!/bin/sh
# The packages the rpm fixture built (RPMS_DIR), installed as a Red Hat-family
# system installs them: with rpm --root into an empty root, without
# --nodeps, beside a stand-in package that provides /usr/bin/pkg-config,
# which avx2check-devel requires. There:
# - avx2check-devel alone is refused, for want of avx2check;
# - the tool runs and gives the answer of the tool the suite built (TOOL);
# - a C program builds against the probe with pkg-config, and runs;
# - rpm -V reports nothing, and reports a changed manual page;
# - rpm -e removes every file the packages put there.
#
#   install.sh RPMS_DIR TOOL
set -eu
rpms_dir=$1
built_tool=$2
helpers='verdict'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools rpm:rpm rpmbuild:rpm chroot:coreutils gcc:gcc pkg-config:pkgconf
[ "$(id -u)" = 0 ] || skip "rpm --root installs as root"
[ -d "$rpms_dir/RPMS/x86_64" ] || fail "the rpm fixture (rpm.build) built nothing into $rpms_dir"

# The stand-in: a package with no file that says it gives pkg-config.
mkdir "$tmp/stand-in"
cat >"$tmp/stand-in/pkg-config-stand-in.spec" <<'EOF_SPEC'
Name: pkg-config-stand-in
Version: 1
Release: 1
Summary: Says it provides pkg-config, for an install test
License: MIT
BuildArch: noarch
Provides: /usr/bin/pkg-config
%description
A stand-in for the package that provides pkg-config.
%files
EOF_SPEC
rpmbuild --define "_topdir $tmp/stand-in" -bb "$tmp/stand-in/pkg-config-stand-in.spec" >"$tmp/log" 2>&1 || {
  cat "$tmp/log" >&2
  fail "rpmbuild could not build the pkg-config stand-in"
}

root=$tmp/root
db=/var/lib/rpm
mkdir "$root"
quiet rpm --root "$root" --dbpath "$db" --initdb
# avx2check-devel alone (its CMake package names the tools) is refused, for
# want of avx2check.
devel=$(find "$rpms_dir/RPMS/x86_64" -name 'avx2check-devel-*.rpm')
if rpm --root "$root" --dbpath "$db" -i --test "$tmp"/stand-in/RPMS/noarch/*.rpm "$devel" >"$tmp/log" 2>&1; then
  fail_later "rpm installs avx2check-devel without avx2check, whose tools its CMake package names"
elif grep -q '^[[:space:]]*avx2check(x86-64) = .* is needed by avx2check-devel-' "$tmp/log"; then
  echo "avx2check-devel alone: $(grep 'is needed by' "$tmp/log" | sed 's/^[[:space:]]*//')"
else
  cat "$tmp/log" >&2
  fail_later "rpm refuses avx2check-devel alone, but not for want of avx2check(x86-64)"
fi
rpm --root "$root" --dbpath "$db" -i "$tmp"/stand-in/RPMS/noarch/*.rpm "$rpms_dir"/RPMS/x86_64/*.rpm >"$tmp/log" 2>&1 || {
  cat "$tmp/log" >&2
  fail "rpm --root could not install the packages into an empty root"
}
rpm --root "$root" --dbpath "$db" -qa | sort

tool=$built_tool
"$tool" >"$tmp/built" || fail "the built tool exited non-zero"
read_verdict "$tmp/built"
expected=$verdict
chroot "$root" /usr/bin/avx2check >"$tmp/answer" 2>"$tmp/stderr" || fail_later "the installed avx2check exited non-zero"
read_verdict "$tmp/answer" fail_later
echo "installed avx2check: $verdict"
[ "$verdict" = "$expected" ] || fail_later "the installed avx2check says $verdict, the built tool $expected"
[ ! -s "$tmp/stderr" ] || fail_later "the installed avx2check wrote to standard error: $(cat "$tmp/stderr")"

cat >"$tmp/consumer.c" <<'EOF_C'
#include <avx2check/probe.h>

/* The verdict as the status; the level and the cause (-devel ships them
   too) must fit it, or the status says neither. */
int main(void) {
  const int verdict = avx2check_is_avx2_compatible();
  const int level = avx2check_x86_64_level();
  if ((avx2check_cause_of_false() == AVX2CHECK_CAUSE_NONE) != (verdict == 1) || level < 0 || level > 4) return 2;
  return verdict ? 0 : 1;
}
EOF_C
flags=$(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$root/usr/lib64/pkgconfig pkg-config --cflags --libs avx2check) ||
  fail "pkg-config cannot find the installed avx2check.pc"
echo "pkg-config: $flags"
# shellcheck disable=SC2086 # the flags are words
gcc -o "$tmp/consumer" "$tmp/consumer.c" $flags >"$tmp/log" 2>&1 || {
  cat "$tmp/log" >&2
  fail_later "a C program does not build against the installed probe"
}
if [ -x "$tmp/consumer" ]; then
  "$tmp/consumer" && consumer=true || consumer=false
  [ "$consumer" = "$expected" ] ||
    fail_later "the program built against the installed probe says $consumer, the built tool $expected"
fi

rpm --root "$root" --dbpath "$db" -Va >"$tmp/verify" 2>&1 || verify_status=$?
echo "rpm -Va: status ${verify_status:-0}, $(wc -l <"$tmp/verify") lines"
if [ -s "$tmp/verify" ] || [ -n "${verify_status:-}" ]; then
  cat "$tmp/verify" >&2
  fail_later "rpm -V finds the installed packages changed"
fi
# rpm -V sees a change: the manual page, one byte more.
page=$root/usr/share/man/man1/avx2check.1.gz
cp "$page" "$tmp/page"
printf x >>"$page"
rpm --root "$root" --dbpath "$db" -V avx2check >"$tmp/verify" 2>&1 || true
grep -q '^S\.5.* /usr/share/man/man1/avx2check\.1\.gz$' "$tmp/verify" ||
  fail_later "rpm -V does not report the changed manual page: $(cat "$tmp/verify")"
cp "$tmp/page" "$page"

quiet rpm --root "$root" --dbpath "$db" -e avx2check-devel avx2check pkg-config-stand-in
(cd "$root" && find . ! -type d ! -path ".$db/*" | sort) >"$tmp/left"
if [ -s "$tmp/left" ]; then
  cat "$tmp/left" >&2
  fail_later "rpm -e left files in the root"
fi
[ -z "$(rpm --root "$root" --dbpath "$db" -qa)" ] || fail_later "rpm -e left packages installed"
exit $status
