#!/bin/sh
# Makes the release archive with CPack into scratch folders, twice, a second
# apart, and checks it: its SHA-256 file, the listed entries, and the very
# bytes of the executable the suite built and tested, in both archives.
#
#   package.sh BUILD_DIR BUILT_TOOL TOOL_ENTRY OTHER_ENTRY...
#       (entries relative to the archive's top folder)
set -eu
build=$1
built=$2
shift 2
tool_entry=$1
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

for run in 1 2; do
  # A PE header's time stamp counts seconds: a tool written again while
  # packing would differ between the two runs.
  [ "$run" = 1 ] || sleep 1
  out=$tmp/run$run
  cpack --config "$build/CPackConfig.cmake" -B "$out" >"$tmp/log" 2>&1 || {
    cat "$tmp/log" >&2
    fail "cpack did not make the archive"
  }
  archive=$(find "$out" -maxdepth 1 \( -name '*.zip' -o -name '*.tar.gz' \))
  [ -n "$archive" ] || fail "no archive was made"
  echo "archive $run: $(basename "$archive")"
  # Beside the archive, a SHA-256 file naming it, which sha256sum -c accepts.
  name=$(basename "$archive")
  [ -f "$archive.sha256" ] && [ "$(wc -l <"$archive.sha256")" -eq 1 ] &&
    [ "$(awk '{ print $2 }' "$archive.sha256")" = "$name" ] ||
    fail "no one-line $name.sha256 naming $name beside it"
  (cd "$out" && sha256sum -c "$name.sha256") || fail "$name does not match its $name.sha256"
  (cd "$out" && cmake -E tar tf "$archive") >"$out/list"
  [ "$run" = 2 ] || cat "$out/list"
  top=$(basename "$archive" | sed 's/\.zip$//; s/\.tar\.gz$//')
  for entry in "$@"; do
    grep -qx "$top/$entry" "$out/list" || fail "$entry is missing from the archive"
  done
  mkdir "$out/unpacked"
  (cd "$out/unpacked" && cmake -E tar xf "$archive")
  sha256sum "$built" "$out/unpacked/$top/$tool_entry"
  cmp "$built" "$out/unpacked/$top/$tool_entry" ||
    fail "the archive's $tool_entry is not the executable that was built and tested"
done

# No other install of this build ran meanwhile (the tests that install take
# turns): its install manifest lists the files CPack installed alone.
awk -v prefix="$tmp/" 'index($0, prefix) != 1 { other = 1 } END { exit other }' "$build/install_manifest.txt" ||
  fail "another install of $build ran meanwhile: its install_manifest.txt lists files outside $tmp"
