# shellcheck shell=sh
# Sourced by the debian tests, after common.sh.
#
# build_packages SOURCES: runs dpkg-buildpackage -us -uc in SOURCES, as a
# packager does, so that the .changes, the source package and the .deb
# files land in the folder above it; on failure shows the end of its log.
# The packages' time is debian/changelog's: dpkg sets SOURCE_DATE_EPOCH from
# it unless it is set already, so it must not be.
# upstream_version SOURCES: the upstream part of debian/changelog's version,
# the project's own: no epoch, no Debian revision.
# orig_sources SOURCES: makes the sources copied into SOURCES what a
# distribution's packager works in: the release's source archive of them,
# made as doc/releasing.md makes it (git archive of a commit), lies beside
# them as the orig tarball, avx2check_<upstream>.orig.tar.gz, and SOURCES
# holds what it unpacks to. build_packages does it first unless the orig
# tarball is there already.
# lintian_clean CHANGES: lintian --pedantic --display-info on CHANGES, as
# doc/platforms.md runs it; shows the findings and fails when there is any
# (lintian names the root user on standard error: not a finding).

upstream_version() {
  dpkg-parsechangelog -l "$1/debian/changelog" -S Version | sed 's/^[0-9]*://; s/-[^-]*$//'
}

orig_sources() {
  _upstream=$(upstream_version "$1") || fail "dpkg-parsechangelog cannot read $1/debian/changelog"
  _orig=$(dirname "$1")/avx2check_$_upstream.orig.tar.gz
  # shellcheck disable=SC2154 # commit_time: from common.sh
  commit_sources "$1" "$commit_time"
  git -C "$1" archive --format=tar.gz --prefix="avx2check-$_upstream/" -o "$_orig" HEAD ||
    fail "git archive cannot make the source archive $_orig"
  rm -rf "$1" && mkdir "$1" && tar -C "$1" --strip-components=1 -xzf "$_orig" ||
    fail "cannot unpack the source archive $_orig into $1"
}

build_packages() {
  [ -e "$(dirname "$1")/avx2check_$(upstream_version "$1").orig.tar.gz" ] || orig_sources "$1"
  (
    unset SOURCE_DATE_EPOCH
    cd "$1" && dpkg-buildpackage -us -uc
  ) >"$1.log" 2>&1 || {
    tail -n 60 "$1.log" >&2
    fail "dpkg-buildpackage in $1 did not succeed (log: $1.log)"
  }
}

# shellcheck disable=SC2154 # tmp: from common.sh
lintian_clean() {
  _lintian_status=0
  lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$1" >"$tmp/lintian" 2>&1 ||
    _lintian_status=$?
  grep -v '^running with root privileges is not recommended!$' "$tmp/lintian" >"$tmp/findings" || true
  echo "lintian on $(basename "$1"): $_lintian_status, $(wc -l <"$tmp/findings") lines"
  if [ -s "$tmp/findings" ] || [ "$_lintian_status" != 0 ]; then
    cat "$tmp/findings" >&2
    return 1
  fi
}
