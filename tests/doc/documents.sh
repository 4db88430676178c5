#!/bin/sh
# Runs every shell block of one document as it is written (documents.py),
# as root in a mount namespace of its own.
#
#   documents.sh SOURCE_DIR DOCUMENT VERSION
set -eu
# shellcheck source=SCRIPTDIR/../lib/sh/common.sh
. "$(dirname "$0")/../lib/sh/common.sh"
[ "$(id -u)" = 0 ] || skip "the documents run as root in a mount namespace of their own (unshare -m), as CI runs them"
require_tools unshare:util-linux gpg:gnupg gpgconf:gnupg openssl:openssl osslsigncode:osslsigncode \
  dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian setfacl:acl systemd-analyze:systemd
# shellcheck source=SCRIPTDIR/../lib/sh/markdown.sh
. "$(dirname "$0")/../lib/sh/markdown.sh"
# The document's writes land in a tmpfs mounted on a folder of its own,
# outside the sources.
mkdir "$tmp/document" || fail "cannot make $tmp/document"
unshare -m "$markdown_python" -B "$(dirname "$0")/documents.py" "$@" "$tmp/document" || exit
