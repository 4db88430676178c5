#!/bin/sh
# Builds the RPM packages a second time and compares them with the rpm
# fixture's (RPMS_DIR) byte for byte: from a second source archive, made from
# a second checkout of the same commit, after the first build has ended and
# as elsewhere in lib/sh/common.sh makes a second build: in another folder,
# under umask 077, every file's time changed, in another time zone. The
# source packages differ, and only where rpm records the build itself: the
# spec as it expanded it (the Spec tag, with the build folders) and the
# modes of its files; the files they hold are the same.
#
#   reproducible.sh SOURCE_DIR RPMS_DIR
set -eu
src=$1
rpms_dir=$2
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
# shellcheck source=SCRIPTDIR/lib/rpms.sh
. "$here/lib/rpms.sh"
require_tools rpmbuild:rpm rpm:rpm rpm2cpio:rpm2cpio cpio:cpio git:git
[ -d "$rpms_dir/RPMS/x86_64" ] || fail "the rpm fixture (rpm.build) built nothing into $rpms_dir"

second=$tmp/a-second-folder-with-a-longer-name
# The checkout's files get another time, not the archive, whose time rpm
# records in the source package (as the first build's, its making's).
second_rpms() { build_rpms "$(archive_checkout "$second/archive")" "$second/top"; }
second_checkout "$src" "$second/archive/checkout" "$commit_time" second_rpms

rpms=$(cd "$rpms_dir/RPMS/x86_64" && ls)
[ "$rpms" = "$(cd "$second/top/RPMS/x86_64" && ls)" ] || fail "the two builds made different packages"
for rpm in $rpms; do
  sha256sum "$rpms_dir/RPMS/x86_64/$rpm" "$second/top/RPMS/x86_64/$rpm" | sed 's|  .*/|  |'
  cmp "$rpms_dir/RPMS/x86_64/$rpm" "$second/top/RPMS/x86_64/$rpm" || fail_later "the two builds' $rpm differ"
done

srpm=$(cd "$rpms_dir/SRPMS" && ls)
sha256sum "$rpms_dir/SRPMS/$srpm" "$second/top/SRPMS/$srpm" | sed 's|  .*/|  |'
mkdir "$tmp/one" "$tmp/two"
rpm2cpio "$rpms_dir/SRPMS/$srpm" | (cd "$tmp/one" && cpio -id --quiet)
rpm2cpio "$second/top/SRPMS/$srpm" | (cd "$tmp/two" && cpio -id --quiet)
diff -r "$tmp/one" "$tmp/two" >&2 || fail_later "the two source packages hold different files"
# Their headers, without the Spec tag, the file modes and what is computed
# from those (the header's and the payload's digests, the sizes).
for build in one two; do
  case $build in one) file=$rpms_dir/SRPMS/$srpm ;; *) file=$second/top/SRPMS/$srpm ;; esac
  rpm -qp --xml "$file" | awk '
    /<rpmTag name="/ { tag = $0; sub(/.*name="/, "", tag); sub(/".*/, "", tag) }
    tag !~ /^(Spec|Filemodes|Sigmd5|Sigsize|Sha1header|Sha256header|Payloaddigest|Payloaddigestalt|Longsigsize|Size|Longsize|Archivesize|Longarchivesize)$/' \
    >"$tmp/$build.header"
done
if ! diff "$tmp/one.header" "$tmp/two.header" >&2; then
  fail_later "the two source packages' headers differ beyond the expanded spec and the files' modes"
fi
rpm -qp --qf '%{SPEC}' "$second/top/SRPMS/$srpm" | grep -qF "$second/top/BUILD" ||
  fail_later "the second source package's Spec tag does not name its build folder, $second/top/BUILD"
exit $status
