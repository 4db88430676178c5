#!/bin/sh
# lib/bin/build_tool.sh, the maker of the second builds (package.second_checkout,
# signing.openpgp, package.source_archive), builds all that an install then
# takes under either generator a developer picks: the sources built with
# Unix Makefiles and with Ninja, each then installed (as cpack installs
# before it packs), which must find both tools. Under Ninja an install
# builds nothing that is missing. Once a run: it builds with the host's
# default compiler, whatever the preset's.
#
#   build_tool.sh SOURCE_DIR
set -eu
src=$1
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools cmake:cmake make:make ninja:ninja-build

for generator in 'Unix Makefiles' Ninja; do
  build=$tmp/$(echo "$generator" | tr ' ' _)
  sh "$(dirname "$0")/../lib/bin/build_tool.sh" "$src" "$build" -G "$generator" ||
    fail "build_tool.sh did not build under $generator"
  if ! cmake --install "$build" --prefix "$build/prefix" >"$build.install" 2>&1; then
    cat "$build.install" >&2
    fail_later "under $generator, an install after build_tool.sh does not find what it installs"
  elif [ ! -x "$build/prefix/bin/avx2check" ] || [ ! -x "$build/prefix/bin/avx2check-explain" ]; then
    fail_later "under $generator, the install after build_tool.sh has not both tools: $(ls "$build/prefix/bin")"
  else
    echo "$generator: build_tool.sh's build installs both tools"
  fi
done
exit $status
