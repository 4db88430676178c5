#!/bin/sh
# debian/changelog's last entry carries the project's version as its
# upstream version (the part before the last "-", the Debian revision, if
# any), so that a release that changes one cannot leave the other behind.
#
#   changelog_version.sh SOURCE_DIR PROJECT_VERSION
set -eu
src=$1
project_version=$2
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
# shellcheck source=SCRIPTDIR/packages.sh
. "$(dirname "$0")/packages.sh"
need_debian_tools dpkg-parsechangelog
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version) ||
  fail "dpkg-parsechangelog cannot read $src/debian/changelog"
upstream=${version%-*}
echo "debian/changelog: $version, upstream version $upstream; project: $project_version"
[ "$upstream" = "$project_version" ] ||
  fail "debian/changelog's upstream version $upstream (of $version) is not the project's $project_version"
