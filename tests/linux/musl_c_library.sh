#!/bin/sh
# A musl build takes musl's C library even when LDFLAGS point the linker at
# glibc's first: a scratch build configured with LDFLAGS=-L<glibc's library
# folder> holds no glibc and is the tested tool byte for byte.
#
#   musl_c_library.sh SOURCE_DIR TOOL CMAKE_ARGS...
set -eu
src=$1
tool=$2
shift 2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

# glibc's static C library, as the system's GCC finds it without our driver
# file.
glibc=$(gcc -print-file-name=libc.a)
[ -f "$glibc" ] || not_installed "glibc's static C library (libc.a):libc6-dev"
glibc_dir=$(cd "$(dirname "$glibc")" && pwd)
LDFLAGS="-L$glibc_dir" sh "$(dirname "$0")/../lib/bin/build_tool.sh" "$src" "$tmp/build" "$@"
second=$tmp/build/$(basename "$tool")
echo "built with LDFLAGS=-L$glibc_dir: $(wc -c <"$second") bytes; the tested tool: $(wc -c <"$tool") bytes"
# Strings that every static glibc carries (its tunables, its symbol versions).
markers=$(grep -a -o 'GLIBC_[A-Z_]*' "$second" | sort -u | tr '\n' ' ')
[ -z "$markers" ] || fail_later "glibc's C library was linked in: $markers"
cmp -s "$tool" "$second" || fail_later "the tool built with LDFLAGS=-L$glibc_dir differs from the tested one"
exit $status
