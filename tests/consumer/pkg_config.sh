#!/bin/sh
# Builds the consumer program without CMake, as a Makefile, Meson or autotools
# would: pkg-config and one plain compiler command, against an installed
# prefix that has been moved elsewhere after installing. Its verdict must be
# the installed tool's.
#
#   pkg_config.sh BUILD_DIR CONSUMER_SOURCE VERSION COMPILER [FLAGS...] [-- RUNNER...]
#
# RUNNER..., if given, runs the programs (Wine for a Windows build); each of
# its words is an argument of its own, so it may hold spaces.
# Exits 77 when pkg-config is missing.
set -eu
build=$1
consumer_source=$2
version=$3
shift 3
# "$@" keeps the compiler and its flags; run runs a program under the runner.
helpers='runner verdict'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools pkg-config:pkgconf

quiet cmake --install "$build" --prefix "$tmp/installed/prefix"
mkdir -p "$tmp/moved/one/level/deeper"
mv "$tmp/installed/prefix" "$tmp/moved/one/level/deeper/prefix"
prefix=$tmp/moved/one/level/deeper/prefix
rmdir "$tmp/installed"

pc=$(find "$prefix" -name avx2check.pc)
[ -n "$pc" ] || fail "no avx2check.pc was installed"
echo "pkg-config file: ${pc#"$prefix"/}"
# Only this prefix's pkg-config folder is searched.
PKG_CONFIG_LIBDIR=$(dirname "$pc")
PKG_CONFIG_PATH=
export PKG_CONFIG_LIBDIR PKG_CONFIG_PATH

found=$(pkg-config --modversion avx2check) || fail "pkg-config does not take avx2check.pc"
[ "$found" = "$version" ] || fail "pkg-config says version $found, CMake says $version"
cflags=$(pkg-config --cflags avx2check)
libs=$(pkg-config --libs avx2check)
echo "version: $found  cflags: $cflags  libs: $libs"
for flag in $cflags $libs; do
  case $flag in
    -I* | -L*) [ -d "${flag#-?}" ] || fail "$flag names no folder: the paths do not follow the moved prefix" ;;
  esac
done

tool=$(exe_of "$prefix/bin" avx2check)
case $tool in
  *.exe) consumer=$tmp/consumer.exe ;;
  *) consumer=$tmp/consumer ;;
esac
# shellcheck disable=SC2086
quiet "$@" $cflags "$consumer_source" -o "$consumer" $libs
run "$consumer" >"$tmp/from_library"
run "$tool" >"$tmp/from_tool"
echo "library: $(tr -d '\r' <"$tmp/from_library")  tool: $(tr -d '\r' <"$tmp/from_tool")"
read_verdict "$tmp/from_tool"
cmp "$tmp/from_library" "$tmp/from_tool" || fail "the library and the tool disagree"

# No other install of this build ran meanwhile (the tests that install take
# turns): its install manifest lists this install's files alone.
awk -v prefix="$tmp/installed/prefix/" 'index($0, prefix) != 1 { other = 1 } END { exit other }' \
  "$build/install_manifest.txt" ||
  fail "another install of $build ran meanwhile: its install_manifest.txt lists other files"
