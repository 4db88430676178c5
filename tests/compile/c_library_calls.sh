#!/bin/sh
# The tool's own code (app/ and probe/) calls nothing outside itself but the
# few C library functions it is meant to: it reads no environment, opens,
# looks at or reads no file, and writes nothing to standard error. Each name
# its objects leave undefined, less those one of them defines, must be one of
# the list below; any other, getenv, stat, fopen or stderr, fails, named.
# The objects show every call the compiler emitted, on each toolchain, before
# the C library's own start-up is linked in (linux.no_files_read traces what
# the running tool does).
#
#   c_library_calls.sh NM OBJECTS...   (GNU nm, llvm-nm or MinGW's nm)
#
# OBJECTS are paths, or CMake lists of them (a target's objects).
set -u
nm=$1
shift
set -f
IFS=';'
objects=$*
# shellcheck disable=SC2086 # split at the lists' semicolons only
set -- $objects
IFS=' 	
'
set +f
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
[ $# -gt 0 ] || fail "no object files given"

# What the tool may call or name: the one line's writes and their buffer,
# and the two signals it ignores; on Windows the CRT's standard streams
# (stdout is __acrt_iob_func(1)) and GCC's call to the constructors (__main);
# the linker's own _GLOBAL_OFFSET_TABLE_; and the compilers' stack protector.
allowed='
puts
setvbuf
stdout
signal
__acrt_iob_func
__main
_GLOBAL_OFFSET_TABLE_
__stack_chk_fail
__stack_chk_guard
'

"$nm" -u "$@" >"$tmp/undefined" || fail "$nm -u cannot read the objects"
"$nm" --defined-only "$@" >"$tmp/defined" || fail "$nm --defined-only cannot read the objects"
# Lines of a symbol: [ADDRESS] TYPE NAME; an import through the Windows
# import table is __imp_NAME.
awk 'NF >= 2 && $0 !~ /:$/ { print $NF }' "$tmp/undefined" | sed 's/^__imp_//' | LC_ALL=C sort -u >"$tmp/names"
awk 'NF >= 3 { print $NF }' "$tmp/defined" | LC_ALL=C sort -u >"$tmp/own"
LC_ALL=C comm -23 "$tmp/names" "$tmp/own" >"$tmp/outside"
echo "names the objects use from outside them:"
sed 's/^/  /' "$tmp/outside"
[ -s "$tmp/outside" ] || fail "$nm found no name from outside the objects: not the tool's objects, or not $nm's output"
grep -q '^puts$' "$tmp/outside" || fail "the objects do not call puts: not the tool's objects"
printf '%s\n' "$allowed" | grep . | LC_ALL=C sort -u >"$tmp/allowed"
LC_ALL=C comm -23 "$tmp/outside" "$tmp/allowed" >"$tmp/other"
if [ -s "$tmp/other" ]; then
  fail "the tool's code calls or names what it must not: $(tr '\n' ' ' <"$tmp/other" | sed 's/ $//')"
fi
echo "each one of the C library functions the tool is meant to call"
