#!/bin/sh
# Runs every shell block of one document as it is written (documents.py),
# as root in a mount namespace of its own.
#
#   documents.sh SOURCE_DIR DOCUMENT SHARED_SOURCES WORK_DIR
set -eu
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
[ "$(id -u)" = 0 ] || skip "the documents run as root in a mount namespace of their own (unshare -m), as CI runs them"
require_tools unshare:util-linux gpg:gnupg gpgconf:gnupg openssl:openssl osslsigncode:osslsigncode \
  dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian setfacl:acl systemd-analyze:systemd
python=
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import markdown_it' 2>/dev/null; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || skip "no python3 with markdown_it to read the documents (Debian: python3-markdown-it)"
unshare -m "$python" -B "$(dirname "$0")/documents.py" "$@" || exit
