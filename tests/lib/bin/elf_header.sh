#!/bin/sh
# Inspects the built Linux avx2check's header: an x86-64 PIE (ASLR), a
# RELRO segment and BIND_NOW (what the start-up does with them at run time
# is linux/relro_at_run_time.sh's to check), a non-executable stack, and either
# static (no loader, no shared libraries) or dynamic as configured, and no
# symbol table in the builds that ship, Release and MinSizeRel, which are
# stripped when linked; every other build type keeps its symbol table: Debug
# and RelWithDebInfo for a debugger, no type or a distribution's None for the
# distribution's strip tool, which splits it off into a debug package.
#
#   elf_header.sh READELF EXE static|dynamic [CONFIG]
#
# CONFIG is the build type, none when empty or left out; or dh_strip for a
# binary that Debian's dh_strip stripped after a build of type None.
set -u
readelf=$1
exe=$2
linkage=$3
config=${4:-}
# shellcheck source=SCRIPTDIR/../sh/common.sh
. "$(dirname "$0")/../sh/common.sh"

header=$("$readelf" -hW "$exe") || exit 1
segments=$("$readelf" -lW "$exe")
dynamic=$("$readelf" -dW "$exe")

echo "$header" | grep -q 'Machine:.*X86-64' || fail_later "not an x86-64 executable"
echo "$header" | grep -q 'Type:.*DYN' || fail_later "not position independent: no ASLR for the image"
echo "$segments" | grep -q 'GNU_RELRO' || fail_later "no RELRO segment"
echo "$dynamic" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail_later "not bound now: RELRO is only partial"
stack=$(echo "$segments" | awk '$1 == "GNU_STACK" { print $(NF - 1) }')
echo "stack: $stack"
[ "$stack" = RW ] || fail_later "the stack is not plain RW (got '$stack')"

sections=$("$readelf" -SW "$exe")
case $config in
  Release | MinSizeRel | dh_strip)
    if echo "$sections" | grep -q ' \.symtab '; then
      fail_later "a $config build with a symbol table (.symtab): not stripped"
    else
      echo "$config: no symbol table"
    fi
    ;;
  *)
    if echo "$sections" | grep -q ' \.symtab '; then
      echo "${config:-no} build type: a symbol table"
    else
      fail_later "a build of ${config:-no} build type without a symbol table: stripped when linked"
    fi
    ;;
esac

needed=$(echo "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
echo "linkage: $linkage; needs: ${needed:-nothing}"
case $linkage in
  static)
    echo "$segments" | grep -q 'INTERP' && fail_later "asks for a program interpreter"
    [ -z "$needed" ] || fail_later "needs shared libraries: $needed"
    ;;
  dynamic)
    echo "$segments" | grep -q 'INTERP' || fail_later "no program interpreter in a dynamic build"
    for library in $needed; do
      case $library in
        libc.so.*) ;;
        *) fail_later "needs $library, which the tool never calls" ;;
      esac
    done
    ;;
esac
exit $status
