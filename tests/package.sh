#!/bin/sh
# Makes the release archive with CPack into a scratch folder and checks what
# it holds.
#
#   package.sh BUILD_DIR EXPECTED_ENTRY...   (entries relative to the archive's top folder)
set -eu
build=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/log" 2>&1 || {
  cat "$tmp/log" >&2
  echo "FAIL: cpack did not make the archive" >&2
  exit 1
}
archive=$(find "$tmp" -maxdepth 1 \( -name '*.zip' -o -name '*.tar.gz' \))
[ -n "$archive" ] || {
  echo "FAIL: no archive was made" >&2
  exit 1
}
echo "archive: $(basename "$archive")"
# Beside each archive, a SHA-256 file naming it, which sha256sum -c accepts.
for made in $archive; do
  name=$(basename "$made")
  [ -f "$made.sha256" ] && [ "$(wc -l <"$made.sha256")" -eq 1 ] &&
    [ "$(awk '{ print $2 }' "$made.sha256")" = "$name" ] || {
    echo "FAIL: no one-line $name.sha256 naming $name beside it" >&2
    exit 1
  }
  (cd "$(dirname "$made")" && sha256sum -c "$name.sha256") || {
    echo "FAIL: $name does not match its $name.sha256" >&2
    exit 1
  }
done
(cd "$tmp" && cmake -E tar tf "$archive") >"$tmp/list"
cat "$tmp/list"
top=$(basename "$archive" | sed 's/\.zip$//; s/\.tar\.gz$//')
for entry in "$@"; do
  grep -qx "$top/$entry" "$tmp/list" || {
    echo "FAIL: $entry is missing from the archive" >&2
    exit 1
  }
done
