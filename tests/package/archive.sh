#!/bin/sh
# Makes the release archive with CPack into scratch folders, twice, a second
# apart, and checks it: its name, its SHA-256 file, the listed entries, the
# very bytes of the executable the suite built and tested, and that every
# relative link in its READMEs and their documents resolves in it, in both
# archives.
#
#   archive.sh BUILD_DIR BUILT_TOOL ARCHIVE_NAME TOOL_ENTRY OTHER_ENTRY...
#       (entries relative to the archive's top folder)
set -eu
build=$1
built=$2
name=$3
shift 3
tool_entry=$1
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
# shellcheck source=SCRIPTDIR/../lib/links.sh
. "$(dirname "$0")/../lib/links.sh"

for run in 1 2; do
  # A PE header's time stamp counts seconds: a tool written again while
  # packing would differ between the two runs.
  [ "$run" = 1 ] || sleep 1
  out=$tmp/run$run
  cpack --config "$build/CPackConfig.cmake" -B "$out" >"$tmp/log" 2>&1 || {
    cat "$tmp/log" >&2
    fail "cpack did not make the archive"
  }
  made=$(cd "$out" && find . -maxdepth 1 -type f ! -name '*.sha256' | sed 's|^\./||')
  echo "archive $run: ${made:-none}"
  [ "$made" = "$name" ] || fail "cpack did not make $name alone"
  archive=$out/$name
  # Beside the archive, a SHA-256 file naming it, which sha256sum -c accepts.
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
  [ "$run" = 2 ] || echo "links in the archive's READMEs and their documents:"
  for readme in "$out/unpacked/$top/README.md" "$out/unpacked/$top/share/doc/avx2check/README.md"; do
    echo "${readme#"$out/unpacked/"}" >"$tmp/links"
    check_links "$readme" >>"$tmp/links"
    for document in "$(dirname "$readme")"/doc/*.md; do
      check_links "$document" may-have-none >>"$tmp/links"
    done
    [ "$run" = 2 ] || cat "$tmp/links"
  done
  sha256sum "$built" "$out/unpacked/$top/$tool_entry"
  cmp "$built" "$out/unpacked/$top/$tool_entry" ||
    fail "the archive's $tool_entry is not the executable that was built and tested"
done

# No other install of this build ran meanwhile (the tests that install take
# turns): its install manifest lists the files CPack installed alone.
awk -v prefix="$tmp/" 'index($0, prefix) != 1 { other = 1 } END { exit other }' "$build/install_manifest.txt" ||
  fail "another install of $build ran meanwhile: its install_manifest.txt lists files outside $tmp"
