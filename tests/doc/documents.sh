#!/bin/sh
# Runs every shell block of one document as it is written (documents.py),
# as root in a mount namespace of its own.
#
#   documents.sh SOURCE_DIR DOCUMENT SHARED_SOURCES WORK_DIR
set -eu
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
[ "$(id -u)" = 0 ] || skip "the documents run as root in a mount namespace of their own (unshare -m), as CI runs them"
require_tools unshare:util-linux gpg:gnupg gpgconf:gnupg openssl:openssl osslsigncode:osslsigncode
# shellcheck source=SCRIPTDIR/markdown_python.sh
. "$(dirname "$0")/markdown_python.sh"
unshare -m "$python" -B "$(dirname "$0")/documents.py" "$@" || exit
