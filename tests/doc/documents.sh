#!/bin/sh
# Runs every shell block of one document as it is written (documents.py),
# as root in a private root (lib/sh/private_root.sh): the system folders it
# writes to are overlays whose writes go to a tmpfs of its own.
#
#   documents.sh SOURCE_DIR DOCUMENT VERSION
set -eu
helpers='private_root markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_private_root
require_tools gpg:gnupg gpgconf:gnupg openssl:openssl osslsigncode:osslsigncode \
  dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian setfacl:acl systemd-analyze:systemd
# The document's writes land in a tmpfs mounted on a folder of its own,
# outside the sources.
mkdir "$tmp/document" || fail "cannot make $tmp/document"
private_root "$tmp" "$markdown_python" -B "$(dirname "$0")/documents.py" "$@" "$tmp/document" || exit
