#!/bin/sh
# The winget and Scoop manifests that packing the Windows release writes
# beside its ZIP: packs the release with CPack into a scratch folder, shows
# the manifests, and checks them with manifests.py against the formats'
# documented fields and against the ZIP (its SHA-256, the paths of the
# executables of its bin/, each a command, its version and date); then proves that check on a table of
# broken manifests, each of which it must refuse, naming the fault.
#
#   manifests.sh BUILD_DIR ARCHIVE_NAME DOWNLOAD_URL
set -eu
build=$1
name=$2
download=$3
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools 'python3 with yaml:python3-yaml'
python=$found_tool

out=$tmp/package
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$tmp/log" 2>&1 || {
  cat "$tmp/log" >&2
  fail "cpack did not make the release"
}
[ -f "$out/$name" ] || fail "cpack made no $name"
(cd "$out" && find winget scoop -type f | sort) || fail "cpack wrote no winget/ and scoop/ beside $name"
for manifest in "$out"/winget/* "$out"/scoop/*; do
  echo "--- ${manifest#"$out/"}"
  cat "$manifest"
done
echo "---"
"$python" "$here/manifests.py" check "$out" "$out/$name" "$download" || fail "the manifests are not right"
echo "the broken manifests:"
"$python" "$here/manifests.py" broken "$out" "$out/$name" "$download" || fail "the check lets a broken manifest through"

