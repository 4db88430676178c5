#!/bin/sh
# Checks the Debian packages that debian.build made from a copy of the
# sources, as a packager does:
# - the source package is 3.0 (quilt): the release's source archive as the
#   orig tarball and debian/ beside it, with no build tree;
# - the packages carry the Debian version, while the pkg-config file, the
#   CMake package and the manual page say the upstream one;
# - lintian --pedantic --display-info shows nothing on the .changes: no tag
#   of any severity, beside those overridden in debian/ with a reason;
# - the avx2check and libavx2check-dev packages hold exactly the files that
#   doc/platforms.md lists (its Debian section's text block), and no other
#   binary package is made but avx2check-dbgsym;
# - avx2check-dbgsym holds each tool's debug information, under its build ID;
# - the packages are built as a distribution for x86-64-v3 would build them
#   (DEB_CXXFLAGS_APPEND=-march=x86-64-v3): every compile of a shipped
#   source (the probe's and the tool's entry point) has Debian's flags, and
#   ends in plain x86-64 all the same;
# - each packaged tool is a dynamic PIE that needs only libc, hardened, that
#   dh_strip stripped, with no VEX or EVEX instruction in it; avx2check-explain
#   gives avx2check's verdict; avx2check answers,
#   and says false under qemu-x86_64 -cpu qemu64 (skipped without qemu-user).
#
#   package.sh SOURCE_DIR READELF OBJDUMP PACKAGES
#
# PACKAGES is the folder debian.build built them in (build.sh).
set -eu
src=$1
readelf=$2
objdump=$3
out=$4
here=$(dirname "$0")
helpers='vex_lines markdown documented_files verdict qemu_model'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
# shellcheck source=SCRIPTDIR/lib/packages.sh
. "$here/lib/packages.sh"
require_tools dpkg-deb:dpkg-dev lintian:lintian

changes=$(find "$out" -maxdepth 1 -name '*.changes')
[ -n "$changes" ] || fail "dpkg-buildpackage made no .changes"

# The source package: the release's source archive as the orig tarball, and
# debian/ beside it; no build tree.
upstream=$(upstream_version "$out/avx2check")
version=$(dpkg-parsechangelog -l "$out/avx2check/debian/changelog" -S Version)
dsc=$(find "$out" -maxdepth 1 -name '*.dsc')
grep -qx 'Format: 3.0 (quilt)' "$dsc" || fail_later "the source package is not in the format 3.0 (quilt)"
grep -q " avx2check_$upstream.orig.tar.gz$" "$dsc" || fail_later "the source package has no orig tarball"
quiet dpkg-source -x "$dsc" "$tmp/source"
find "$tmp/source" \( -name CMakeCache.txt -o -name CMakeFiles -o -path "$tmp/source/build" \) >"$tmp/build-tree"
if [ -s "$tmp/build-tree" ]; then
  sed "s|^$tmp/source/||" "$tmp/build-tree" | head -n 10 >&2
  fail_later "the source package carries a build tree ($(wc -l <"$tmp/build-tree") entries)"
else
  echo "the source package: $upstream's source archive and debian/, no build tree"
fi

lintian_clean "$changes" || fail_later "lintian --pedantic --display-info has findings on $(basename "$changes")"

# The documented lists: "package:" lines, each followed by its files.
markdown fence "$src/doc/platforms.md" debian-files text >"$tmp/documented" || exit 1
packages=$(documented_packages "doc/platforms.md's part debian-files")
made=$(find "$out" -maxdepth 1 -name '*.deb' -exec basename {} \; | sed 's/_.*//' | sort | tr '\n' ' ' | sed 's/ $//')
expected=$(printf '%s\n' $packages avx2check-dbgsym | sort | tr '\n' ' ' | sed 's/ $//')
echo "packages made: $made"
[ "$made" = "$expected" ] || fail_later "the packages made are $made, expected $expected"
for package in $packages; do
  deb=$(find "$out" -maxdepth 1 -name "${package}_*.deb")
  [ -n "$deb" ] || continue
  dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort >"$tmp/$package.files"
  compare_files "$package" "$tmp/$package.files"
done

# The compile commands, which debhelper has make print: Debian's flags
# first, then -march=x86-64 and the extensions switched off again.
grep -E '/(c\+\+|g\+\+)[^ ]* .* -c [^ ]*/(probe/src/[^ ]*|app/main)\.cpp$' "$out/avx2check.log" >"$tmp/compiles" || true
shipped=$(find "$src/probe/src" -name '*.cpp' | wc -l)
[ "$(wc -l <"$tmp/compiles")" -gt "$shipped" ] || fail_later "the build log shows no compile of every shipped source"
while IFS= read -r command; do
  source=${command##* }
  for flag in -g -O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2 -march=x86-64-v3; do
    case " $command " in
      *" $flag "*) ;;
      *) fail_later "${source#"$out/avx2check/"} is compiled without Debian's $flag" ;;
    esac
  done
  after=${command##* -march=}
  case $after in
    "x86-64 -mtune=generic -mno-sse3 "*) ;;
    *) fail_later "${source#"$out/avx2check/"} is compiled for -march=${after%% *} in the end, not plain x86-64" ;;
  esac
done <"$tmp/compiles"
echo "compile commands checked for Debian's flags and then plain x86-64: $(wc -l <"$tmp/compiles")"

# The tool as the package installs it, and its debug information.
deb=$(find "$out" -maxdepth 1 -name 'avx2check_*.deb')
[ -n "$deb" ] || fail "no avx2check package"
dpkg-deb -x "$deb" "$tmp/root"
# The packages carry the Debian version; what they install, the project's
# own: after dch -i (a Debian revision of its own), the pkg-config file, the
# CMake package and the manual page still say the upstream version.
dev=$(find "$out" -maxdepth 1 -name 'libavx2check-dev_*.deb')
dpkg-deb -x "$dev" "$tmp/dev"
pc=$(sed -n 's/^Version: //p' "$tmp/dev/usr/lib/x86_64-linux-gnu/pkgconfig/avx2check.pc")
cmake_version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' \
  "$tmp/dev/usr/lib/x86_64-linux-gnu/cmake/avx2check/avx2checkConfigVersion.cmake")
page=$(gzip -dc "$tmp/root/usr/share/man/man1/avx2check.1.gz" | awk '$1 == ".TH" { print; exit }')
echo "package $version; pkg-config $pc; CMake package $cmake_version; manual page: $page"
for package in "$deb" "$dev"; do
  [ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail_later "$(basename "$package") is not version $version"
done
[ "$pc" = "$upstream" ] || fail_later "the pkg-config file says version '$pc', not the upstream $upstream"
[ "$cmake_version" = "$upstream" ] || fail_later "the CMake package says version '$cmake_version', not $upstream"
case $page in
  *"avx2check $upstream"*) ;;
  *) fail_later "the manual page's title line does not say avx2check $upstream: $page" ;;
esac
dbgsym=$(find "$out" -maxdepth 1 -name 'avx2check-dbgsym_*.deb')
if [ -z "$dbgsym" ]; then
  fail_later "no avx2check-dbgsym package: the tools reached dh_strip with no debug information"
else
  dpkg-deb -x "$dbgsym" "$tmp/dbgsym"
fi
for name in avx2check-explain avx2check; do
  tool=$tmp/root/usr/bin/$name
  [ -x "$tool" ] || fail "the avx2check package has no executable /usr/bin/$name"
  sh "$here/../lib/bin/elf_header.sh" "$readelf" "$tool" dynamic dh_strip || status=1
  build_id=$("$readelf" -nW "$tool" 2>/dev/null | sed -n 's/.*Build ID: *\([0-9a-f]*\)$/\1/p')
  [ -n "$build_id" ] || fail "the packaged $name has no build ID"
  if [ -n "$dbgsym" ]; then
    debug=$tmp/dbgsym/usr/lib/debug/.build-id/$(echo "$build_id" | cut -c1-2)/$(echo "$build_id" | cut -c3-).debug
    if [ ! -f "$debug" ]; then
      fail_later "avx2check-dbgsym has no debug file for $name's build ID $build_id"
    elif ! "$readelf" -SW "$debug" | grep -q ' \.debug_info '; then
      fail_later "avx2check-dbgsym's debug file for $name has no .debug_info"
    else
      echo "avx2check-dbgsym: $name's debug information, build ID $build_id"
    fi
  fi
  vex_lines "$tool" >"$tmp/vex"
  if [ -s "$tmp/vex" ]; then
    head -n 20 "$tmp/vex" >&2
    fail_later "$(wc -l <"$tmp/vex") VEX or EVEX instructions in the packaged $name"
  else
    echo "the packaged $name: no VEX or EVEX instruction"
  fi
done
# The packaged avx2check-explain gives the packaged avx2check's verdict.
"$tmp/root/usr/bin/avx2check-explain" >"$tmp/explain" 2>"$tmp/explain-err" || fail_later "avx2check-explain exited non-zero"
[ ! -s "$tmp/explain-err" ] || fail_later "avx2check-explain wrote on standard error"
verdict=$(sed -n 's/^{"avx2_compatible":\(true\|false\),"missing":\[.*\],"hypervisor":.*}$/\1/p' "$tmp/explain")
[ "{\"avx2_compatible\":$verdict}" = "$("$tool")" ] ||
  fail_later "the packaged avx2check-explain says $(cat "$tmp/explain"), not avx2check's verdict"
[ "$status" = 0 ] || exit 1
# The packaged avx2check as scripts run it, here and on qemu64, which has no
# AVX (the last, skipped without qemu-user).
check_line "$tool"
echo "the packaged avx2check says $verdict"
model_verdict qemu64
[ "$verdict" = false ] || fail "the packaged avx2check says $verdict on qemu64, which has no AVX"
echo "the packaged avx2check says false on qemu64"
