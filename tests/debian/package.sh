#!/bin/sh
# Builds the Debian packages from a copy of the sources as a packager does
# and checks them:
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
#   package.sh SOURCE_DIR READELF OBJDUMP
set -eu
src=$1
readelf=$2
objdump=$3
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$here/../lib/common.sh"
# shellcheck source=SCRIPTDIR/../lib/vex_lines.sh
. "$here/../lib/vex_lines.sh"
# shellcheck source=SCRIPTDIR/packages.sh
. "$here/packages.sh"
need_debian_tools dpkg-buildpackage dpkg-deb dh lintian

copy_sources "$src" "$tmp/out/avx2check"
DEB_CXXFLAGS_APPEND=-march=x86-64-v3 build_packages "$tmp/out/avx2check"
changes=$(find "$tmp/out" -maxdepth 1 -name '*.changes')
[ -n "$changes" ] || fail "dpkg-buildpackage made no .changes"

# lintian names the root user on standard error: not a finding.
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$changes" >"$tmp/lintian" 2>&1 ||
  lintian_status=$?
grep -v '^running with root privileges is not recommended!$' "$tmp/lintian" >"$tmp/findings" || true
echo "lintian: ${lintian_status:-0}, $(wc -l <"$tmp/findings") lines"
if [ -s "$tmp/findings" ] || [ -n "${lintian_status:-}" ]; then
  cat "$tmp/findings" >&2
  fail_later "lintian --pedantic --display-info has findings on $(basename "$changes")"
fi

# The documented lists: "package:" lines, each followed by its files.
awk '/^## / { section = ($0 == "## Debian packages") }
     section && /^```text$/ && !done { block = 1; next }
     block && /^```$/ { block = 0; done = 1 }
     block' "$src/doc/platforms.md" >"$tmp/documented"
grep -q '^[a-z0-9.+-]*:$' "$tmp/documented" || fail "doc/platforms.md's Debian section lists no package"
packages=$(sed -n 's/^\([a-z0-9.+-]*\):$/\1/p' "$tmp/documented")
made=$(find "$tmp/out" -maxdepth 1 -name '*.deb' -exec basename {} \; | sed 's/_.*//' | sort | tr '\n' ' ' | sed 's/ $//')
expected=$(printf '%s\n' $packages avx2check-dbgsym | sort | tr '\n' ' ' | sed 's/ $//')
echo "packages made: $made"
[ "$made" = "$expected" ] || fail_later "the packages made are $made, expected $expected"
for package in $packages; do
  awk -v p="$package:" '/^[^ ]/ { mine = ($0 == p); next } mine { sub(/^ +/, ""); print }' \
    "$tmp/documented" | sort >"$tmp/$package.expected"
  deb=$(find "$tmp/out" -maxdepth 1 -name "${package}_*.deb")
  [ -n "$deb" ] || continue
  dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort >"$tmp/$package.files"
  if cmp -s "$tmp/$package.expected" "$tmp/$package.files"; then
    echo "$package: $(wc -l <"$tmp/$package.files") files, as documented"
  else
    diff "$tmp/$package.expected" "$tmp/$package.files" >&2 || true
    fail_later "$package's files are not those doc/platforms.md lists (< documented, > in the package)"
  fi
done

# The compile commands, which debhelper has make print: Debian's flags
# first, then -march=x86-64 and the extensions switched off again.
grep -E '/(c\+\+|g\+\+)[^ ]* .* -c [^ ]*/(probe/src/[^ ]*|app/main)\.cpp$' "$tmp/out/avx2check.log" >"$tmp/compiles" || true
shipped=$(find "$src/probe/src" -name '*.cpp' | wc -l)
[ "$(wc -l <"$tmp/compiles")" -gt "$shipped" ] || fail_later "the build log shows no compile of every shipped source"
while IFS= read -r command; do
  source=${command##* }
  for flag in -g -O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2 -march=x86-64-v3; do
    case " $command " in
      *" $flag "*) ;;
      *) fail_later "${source#"$tmp/out/avx2check/"} is compiled without Debian's $flag" ;;
    esac
  done
  after=${command##* -march=}
  case $after in
    "x86-64 -mtune=generic -mno-sse3 "*) ;;
    *) fail_later "${source#"$tmp/out/avx2check/"} is compiled for -march=${after%% *} in the end, not plain x86-64" ;;
  esac
done <"$tmp/compiles"
echo "compile commands checked for Debian's flags and then plain x86-64: $(wc -l <"$tmp/compiles")"

# The tool as the package installs it, and its debug information.
deb=$(find "$tmp/out" -maxdepth 1 -name 'avx2check_*.deb')
[ -n "$deb" ] || fail "no avx2check package"
dpkg-deb -x "$deb" "$tmp/root"
dbgsym=$(find "$tmp/out" -maxdepth 1 -name 'avx2check-dbgsym_*.deb')
if [ -z "$dbgsym" ]; then
  fail_later "no avx2check-dbgsym package: the tools reached dh_strip with no debug information"
else
  dpkg-deb -x "$dbgsym" "$tmp/dbgsym"
fi
for name in avx2check-explain avx2check; do
  tool=$tmp/root/usr/bin/$name
  [ -x "$tool" ] || fail "the avx2check package has no executable /usr/bin/$name"
  sh "$here/../lib/elf_header.sh" "$readelf" "$tool" dynamic dh_strip || status=1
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
sh "$here/../lib/program_case.sh" output "$tool"
sh "$here/../lib/emulated_verdict.sh" "$tool" qemu64 false none
