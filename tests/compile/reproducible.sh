#!/bin/sh
# Compares the executable the suite tested byte for byte with the one that a
# second build of the same sources made, from a checkout in another folder,
# under another umask, time zone and file times, into another build folder
# (package.second_checkout's, elsewhere in lib/sh/common.sh).
#
#   reproducible.sh TOOL SECOND_BUILD_DIR
set -eu
tool=$1
other=$2

# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
second=$(find "$other" -maxdepth 1 -name "$(basename "$tool")")
[ -n "$second" ] || fail "no $(basename "$tool") in $other: package.second_checkout, which builds it, failed"
sha256sum "$tool" "$second"
cmp "$tool" "$second" || fail "two builds of the same sources differ"
