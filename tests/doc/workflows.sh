#!/bin/sh
# The fixture of the document tests: the two release workflows the
# documents give, musl's and windows', whose trees (build/musl,
# build/windows in the sources) the documents then share, each through an
# overlay of its own. tests/run_suite.sh runs those workflows before this
# build's, and this test takes their trees. A tree whose archive is
# missing, or older than a file of the sources (someone running this
# preset alone), is made here, and the test says so as it starts: the
# workflow's configure, build and package steps, as a reader's workflow
# makes them, but not its test step, which is that preset's whole suite
# and checks nothing the documents read. Under tests/run_suite.sh
# (AVX2CHECK_SUITE_RUN=1) nothing runs again: a tree that is not current
# means that the run's own workflow failed.
#
#   workflows.sh SOURCE_DIR MUSL_ARCHIVE WINDOWS_ARCHIVE
set -eu
src=$1
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

# current PRESET ARCHIVE: the archive and its .sha256 are in the preset's
# package folder, and no file git tracks is newer than the .sha256 (an
# untracked one, a release unpacked for checking, is none of the sources),
# written last (an archive made again with the same bytes keeps its time).
current() {
  made=$src/build/$1/package/$2
  [ -f "$made" ] && [ -f "$made.sha256" ] || return 1
  if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    newer=$(cd "$src" && git ls-files -z --cached |
      xargs -0 -r sh -c 'for file do [ -e "$file" ] && [ "$file" -nt "$0" ] && echo "$file"; done' "$made.sha256" | head -n 1)
  else
    newer=$(cd "$src" && find . \( -path ./build -o -path ./.git \) -prune -o ! -type d -newer "$made.sha256" -print | head -n 1)
  fi
  [ -z "$newer" ] || {
    echo "$1: $newer is newer than build/$1/package/$2.sha256"
    return 1
  }
}

shift
for preset in musl windows; do
  archive=$1
  shift
  if current "$preset" "$archive"; then
    echo "cmake --workflow --preset $preset: its tree is current, build/$preset/package/$archive"
    continue
  fi
  [ "${AVX2CHECK_SUITE_RUN:-}" != 1 ] ||
    fail "the $preset workflow of this run made no current build/$preset/package/$archive: it failed" \
      "(tests/run_suite.sh runs it before this preset)"
  echo "cmake --workflow --preset $preset: build/$preset/package/$archive is missing or older than the sources" \
    "(this preset run alone, not by tests/run_suite.sh): making it now in $src, the workflow's configure, build" \
    "and package steps without its tests (about half a minute on 4 cores; output in build/$preset-workflow.log)"
  log=$src/build/$preset-workflow.log
  mkdir -p "$src/build"
  (cd "$src" && cmake --preset "$preset" && cmake --build --preset "$preset" && cpack --preset "$preset") \
    >"$log" 2>&1 || {
    tail -n 60 "$log" >&2
    fail "the $preset workflow's configure, build and package steps failed in $src (all of it in $log)"
  }
  current "$preset" "$archive" || fail "the $preset workflow's steps made no build/$preset/package/$archive"
done
