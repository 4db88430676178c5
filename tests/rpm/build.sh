#!/bin/sh
# The fixture of the rpm tests: the RPM packages built once, as a packager
# builds them, from the release's source archive, with the spec it holds
# (packaging/rpm/avx2check.spec), into RPMS_DIR (RPMS/x86_64/, SRPMS/), which
# the other rpm tests read. It checks what was built:
# - the spec's version is the project's, its release takes the
#   distribution's tag, and it has no Group tag;
# - avx2check and avx2check-devel hold exactly the files that
#   doc/platforms.md lists (its RPM section's text block), and no other
#   binary package is made;
# - avx2check-devel requires the packages of the same build that hold the
#   files its CMake package names, and provides avx2check-static;
# - the packaged tool is the static executable of the Linux release: no
#   program interpreter, no shared library;
# - the spec's %check ran the tool;
# - every package's URL is the download location it was built for;
# - each package's build host is "reproducible", its build time and the
#   latest time of its files the date of the spec's last %changelog entry
#   (midnight, UTC), as doc/platforms.md says.
#
#   build.sh SOURCE_DIR RPMS_DIR PROJECT_VERSION
set -eu
src=$1
rpms_dir=$2
project_version=$3
here=$(dirname "$0")
helpers='markdown documented_files'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
# shellcheck source=SCRIPTDIR/lib/rpms.sh
. "$here/lib/rpms.sh"
require_tools rpmbuild:rpm rpm:rpm rpmspec:rpm rpm2cpio:rpm2cpio cpio:cpio git:git readelf:binutils gcc:gcc musl-gcc:musl-tools \
  /usr/lib/x86_64-linux-musl/libc.a:musl-dev

version=$(sed -n 's/^Version: *//p' "$src/packaging/rpm/avx2check.spec")
echo "packaging/rpm/avx2check.spec: $version; project: $project_version"
[ "$version" = "$project_version" ] ||
  fail "packaging/rpm/avx2check.spec's version $version is not the project's $project_version"

# Release 1 with the distribution's tag, where its rpm defines one (%dist:
# .el9, .fc40), and no Group tag, which today's rpm and distributions
# have dropped.
rpmspec -q --define 'dist .el9' --qf '%{NAME} %{RELEASE} %{GROUP}\n' "$src/packaging/rpm/avx2check.spec" \
  >"$tmp/spec" || fail "rpmspec cannot read packaging/rpm/avx2check.spec"
while read -r package release group; do
  [ "$release" = 1.el9 ] ||
    fail_later "$package's release under a distribution's tag .el9 is $release, not 1.el9 (Release: 1%{?dist})"
  [ "$group" = Unspecified ] || fail_later "$package has the obsolete Group tag: $group"
done <"$tmp/spec"

rm -rf "$rpms_dir" "$rpms_dir.log"
mkdir -p "$tmp/archive"
archive=$(source_archive "$src" "$tmp/archive")
build_rpms "$archive" "$rpms_dir"
grep -q '^Executing(%check)' "$rpms_dir.log" || fail_later "rpmbuild ran no %check"
for file in "$rpms_dir"/RPMS/x86_64/*.rpm "$rpms_dir"/SRPMS/*.rpm; do
  url=$(rpm -qp --qf '%{URL}' "$file")
  [ "$url" = "$rpm_download" ] || fail_later "$(basename "$file")'s URL is $url, not the download location $rpm_download"
done

# The documented lists: "package:" lines, each followed by its files.
markdown fence "$src/doc/platforms.md" rpm-files text >"$tmp/documented" || exit 1
packages=$(documented_packages "doc/platforms.md's part rpm-files")
made=$(cd "$rpms_dir/RPMS/x86_64" && ls) || fail "rpmbuild made no binary package"
# Release 1, and the distribution's tag where rpm defines one (Debian's
# does not).
release=1$(rpm --eval '%{?dist}')
expected=$(for package in $packages; do echo "$package-$version-$release.x86_64.rpm"; done | sort)
echo "packages made:" $made
[ "$made" = "$expected" ] || fail_later "the packages made are $(echo $made), expected $(echo $expected)"
for package in $packages; do
  file=$rpms_dir/RPMS/x86_64/$package-$version-$release.x86_64.rpm
  [ -f "$file" ] || continue
  rpm_files "$file" >"$tmp/$package.files"
  compare_files "$package" "$tmp/$package.files"
done

# The tool as packaged: a static executable, no interpreter, no library.
mkdir "$tmp/unpacked"
rpm2cpio "$rpms_dir/RPMS/x86_64/avx2check-$version-$release.x86_64.rpm" | (cd "$tmp/unpacked" && cpio -idm --quiet) ||
  fail "cannot unpack avx2check-$version-$release.x86_64.rpm"
tool=$tmp/unpacked/usr/bin/avx2check
readelf -lW "$tool" >"$tmp/segments" && readelf -dW "$tool" >"$tmp/dynamic" ||
  fail "the packaged /usr/bin/avx2check is not an ELF executable"
if grep -q ' INTERP ' "$tmp/segments" || grep -q '(NEEDED)' "$tmp/dynamic"; then
  grep -e INTERP -e NEEDED "$tmp/segments" "$tmp/dynamic" >&2
  fail_later "the packaged /usr/bin/avx2check is not static: it has a program interpreter or needs a library"
fi

# Each file avx2check-devel's CMake package names, which find_package
# checks is there, is in -devel or in a package -devel requires, of the
# same build: its name for x86-64 at its version and release. -devel, a
# static library alone, provides avx2check-static.
devel=$rpms_dir/RPMS/x86_64/avx2check-devel-$version-$release.x86_64.rpm
rpm -qp --requires "$devel" >"$tmp/requires"
targets=$(rpm -qp --qf '[%{FILENAMES}\n]' "$devel" | grep '/cmake/avx2check/avx2checkTargets-[a-z]*\.cmake$') ||
  fail "avx2check-devel holds no avx2checkTargets-<configuration>.cmake"
prefix=$(dirname "$(dirname "$(dirname "$(dirname "$targets")")")")
mkdir "$tmp/devel"
rpm2cpio "$devel" | (cd "$tmp/devel" && cpio -idm --quiet) || fail "cannot unpack $(basename "$devel")"
sed -n 's/^list(APPEND _cmake_import_check_files_for_[^ ]* "${_IMPORT_PREFIX}\(\/[^"]*\)" )$/\1/p' \
  "$tmp/devel$targets" >"$tmp/named"
[ -s "$tmp/named" ] || fail "avx2check-devel's $(basename "$targets") names no file"
while read -r named; do
  file=$prefix$named
  holder=$(for rpm in "$rpms_dir"/RPMS/x86_64/*.rpm; do
    if rpm -qp --qf '[%{FILENAMES}\n]' "$rpm" | grep -qFx "$file"; then echo "$rpm"; fi
  done)
  [ -n "$holder" ] || { fail_later "no package holds $file, which avx2check-devel's CMake package names"; continue; }
  [ "$holder" = "$devel" ] && continue
  needs=$(rpm -qp --qf '%{NAME}(x86-64) = %{VERSION}-%{RELEASE}' "$holder")
  echo "avx2check-devel's CMake package names $file: requires $needs"
  grep -qFx "$needs" "$tmp/requires" ||
    fail_later "avx2check-devel's CMake package names $file, and -devel does not require $needs, only: $(tr "\n" " " <"$tmp/requires")"
done <"$tmp/named"
rpm -qp --provides "$devel" | grep -qFx "avx2check-static = $version-$release" ||
  fail_later "avx2check-devel does not provide avx2check-static = $version-$release"

# The time and the host that make two builds the same.
changelog=$(sed -n '/^%changelog/,$ s/^\* \([A-Z][a-z][a-z] [A-Z][a-z][a-z] [0-9]* [0-9]*\) .*/\1/p' \
  "$src/packaging/rpm/avx2check.spec" | head -n 1)
epoch=$(date -u -d "$changelog 00:00:00" +%s) || fail "the spec's last %changelog entry has no date: $changelog"
for file in "$rpms_dir"/RPMS/x86_64/*.rpm; do
  said=$(rpm -qp --qf '%{BUILDHOST} %{BUILDTIME}' "$file")
  latest=$(rpm -qp --qf '[%{FILEMTIMES}\n]' "$file" | sort -n | tail -n 1)
  echo "$(basename "$file"): built on $said, latest file time $latest"
  [ "$said" = "reproducible $epoch" ] ||
    fail_later "$(basename "$file") was built on $said, not on reproducible at $epoch ($changelog)"
  [ "$latest" -le "$epoch" ] || fail_later "$(basename "$file") holds a file later than $epoch ($changelog): $latest"
done
ls -l "$rpms_dir/RPMS/x86_64" "$rpms_dir/SRPMS"
exit $status
