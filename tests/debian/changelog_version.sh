#!/bin/sh
# debian/changelog's last entry carries the project's version as its
# upstream part, beside a Debian revision, so that a release that changes one
# cannot leave the other behind.
#
#   changelog_version.sh SOURCE_DIR PROJECT_VERSION
set -eu
src=$1
project_version=$2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
# shellcheck source=SCRIPTDIR/lib/packages.sh
. "$(dirname "$0")/lib/packages.sh"
require_tools dpkg-parsechangelog:dpkg-dev
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version) ||
  fail "dpkg-parsechangelog cannot read $src/debian/changelog"
upstream=$(upstream_version "$src")
echo "debian/changelog: $version, upstream $upstream; project: $project_version"
[ "$upstream" = "$project_version" ] ||
  fail "debian/changelog's version $version has the upstream version $upstream, not the project's $project_version"
# A source package in 3.0 (quilt), whose version carries a Debian revision,
# so that a distribution can add its own (dch -i).
[ "$upstream" != "$version" ] ||
  fail "debian/changelog's version $version has no Debian revision (as $project_version-1)"
