#!/bin/sh
# Builds avx2check as README.md's first command does, configured with no
# options but the compiler or toolchain, in a scratch folder, and checks that
# it is a static PIE (no program interpreter, no shared libraries) and the
# release build: the build type Release in its cache, stripped when linked.
# A build type that is given keeps its meaning: one configured with Debian's
# None, as dh configures it, is neither made Release nor stripped.
#
#   no_options.sh SOURCE_DIR READELF CMAKE_ARGS...
set -eu
src=$1
readelf=$2
shift 2
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
for given in "" None; do
  build=$tmp/build${given:+-$given}
  sh "$here/../lib/bin/build_tool.sh" "$src" "$build" "$@" ${given:+-DCMAKE_BUILD_TYPE=$given}
  expected=${given:-Release}
  cached=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
  echo "build type ${given:-not given}: $cached"
  [ "$cached" = "$expected" ] ||
    fail_later "configured with build type ${given:-not given}, the build's type is '$cached', not $expected"
  sh "$here/../lib/bin/elf_header.sh" "$readelf" "$build/avx2check" static "$expected" || status=1
done
exit $status
