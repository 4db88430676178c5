#!/bin/sh
# The fixture of the document tests: the two release workflows the
# documents give, run once, as written, in a checkout of the sources that
# the documents then share (each through an overlay of its own).
#
#   workflows.sh SOURCE_DIR SHARED_SOURCES KERNEL_CACHE
set -eu
src=$1
shared=$2
kernel_cache=$3
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

rm -rf "$shared"
checkout_sources "$src" "$shared" "$commit_time"
# The kernel the musl suite boots, fetched once for every build.
if [ -d "$kernel_cache" ]; then
  mkdir -p "$shared/build"
  ln -s "$kernel_cache" "$shared/build/kernel-cache"
fi
for preset in musl windows; do
  (
    if (cd "$shared" && cmake --workflow --preset "$preset") >"$shared/../workflow-$preset.log" 2>&1; then
      echo 0 >"$tmp/$preset.status"
    else
      echo $? >"$tmp/$preset.status"
    fi
  ) &
done
wait
for preset in musl windows; do
  echo "cmake --workflow --preset $preset: exit status $(cat "$tmp/$preset.status")"
  [ "$(cat "$tmp/$preset.status")" = 0 ] || {
    tail -n 60 "$shared/../workflow-$preset.log" >&2
    fail "cmake --workflow --preset $preset failed in $shared (all of it in $shared/../workflow-$preset.log)"
  }
done
ls "$shared/build/musl/package" "$shared/build/windows/package"
