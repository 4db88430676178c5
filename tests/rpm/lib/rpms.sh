# shellcheck shell=sh
# Sourced by the rpm tests, after common.sh.
#
# source_archive SOURCES FOLDER: the release's source archive of a commit
# of SOURCES, as doc/releasing.md makes it with git archive, written into
# FOLDER: FOLDER/avx2check-<version>.tar.gz, whose path it prints. The
# commit is made at a fixed time, so that two calls give the same archive.
# archive_checkout FOLDER: the archive of a checkout already made in
# FOLDER/checkout (checkout_sources), as source_archive writes and prints it.
# build_rpms ARCHIVE TOPDIR: the binary packages built from ARCHIVE with
# rpmbuild -tb, and the source package with -ts, in TOPDIR (RPMS/x86_64/,
# SRPMS/), for a release published under rpm_download (as doc/releasing.md
# builds them, --define 'download <download>'); on failure shows the end of
# the log, TOPDIR.log. rpmbuild takes
# the packages' time from the spec's %changelog, so SOURCE_DATE_EPOCH must
# not be set; this machine's rpm database is empty, so rpmbuild does not
# look for the build's own dependencies (--nodeps).
# rpm_files PACKAGE_FILE: the files and links it holds, one path a line,
# folders left out, sorted.

source_archive() {
  # shellcheck disable=SC2154 # commit_time: from common.sh
  checkout_sources "$1" "$2/checkout" "$commit_time"
  archive_checkout "$2"
}

archive_checkout() {
  version=$(sed -n 's/^  VERSION //p' "$1/checkout/CMakeLists.txt")
  [ -n "$version" ] || fail "$1/checkout/CMakeLists.txt gives no VERSION"
  git -C "$1/checkout" archive --format=tar.gz --prefix="avx2check-$version/" -o "$1/avx2check-$version.tar.gz" HEAD ||
    fail "git archive could not make avx2check-$version.tar.gz"
  rm -rf "$1/checkout"
  echo "$1/avx2check-$version.tar.gz"
}

# shellcheck disable=SC2034 # read by the scripts that source this file
rpm_download=https://example.org/avx2check/releases

build_rpms() {
  (
    unset SOURCE_DATE_EPOCH
    for what in -tb -ts; do
      rpmbuild --nodeps --define "_topdir $2" --define '_smp_build_ncpus 2' --define "download $rpm_download" \
        "$what" "$1" || exit
    done
  ) >"$2.log" 2>&1 || {
    tail -n 60 "$2.log" >&2
    fail "rpmbuild of $(basename "$1") in $2 did not succeed (log: $2.log)"
  }
}

rpm_files() {
  rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$1" | sed -n 's/^[^d][^ ]* //p' | sort
}
