#!/bin/sh
# The avx2check package's tools are the Linux release's, byte for byte, as
# doc/platforms.md says: each program of avx2check-<version>-1.x86_64.rpm's
# /usr/bin against the one in the release archive's bin/ (rpm's own
# post-install scripts, brp-strip-comment-note among them, would write the
# executables again).
#
#   same_tools.sh RPMS_DIR LINUX_ARCHIVE
set -eu
rpms_dir=$1
archive=$2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools rpm2cpio:rpm2cpio cpio:cpio cmp:diffutils
[ -f "$archive" ] || fail "no Linux release archive $archive: doc.workflows, the fixture of this test, failed"
set -- "$rpms_dir"/RPMS/x86_64/avx2check-[0-9]*.x86_64.rpm
[ -f "$1" ] || fail "rpm.build made no avx2check package in $rpms_dir"
mkdir "$tmp/rpm" "$tmp/archive"
rpm2cpio "$1" | (cd "$tmp/rpm" && cpio -idm --quiet) || fail "cannot unpack $(basename "$1")"
tar -C "$tmp/archive" -xzf "$archive" || fail "cannot unpack $(basename "$archive")"
top=$tmp/archive/$(basename "$archive" .tar.gz)
tools=$(cd "$tmp/rpm/usr/bin" && ls)
[ -n "$tools" ] || fail "$(basename "$1") holds no program in /usr/bin"
for tool in $tools; do
  if cmp "$tmp/rpm/usr/bin/$tool" "$top/bin/$tool"; then
    echo "$tool: the package's is the Linux release's, $(wc -c <"$top/bin/$tool") bytes"
  else
    fail_later "$tool: the package's ($(wc -c <"$tmp/rpm/usr/bin/$tool") bytes) is not the Linux release's" \
      "($(wc -c <"$top/bin/$tool" 2>/dev/null || echo no such file) bytes)"
  fi
done
exit $status
