#!/bin/sh
# Checks that the code avx2check ships (the probe and the tool's entry point)
# is plain x86-64 whatever CXXFLAGS ask for, so that it runs, and answers
# false, on processors without AVX.
#
#   baseline_code.sh SOURCE_DIR OBJDUMP CXX SCAN SHIPPING_FLAGS... -- CMAKE_ARGS...
#
# SCAN is "executable" where the whole executable must be plain x86-64 (Windows,
# musl) or "objects" where only our own objects can be (static glibc).
#
# 1. CXX given SHIPPING_FLAGS after any -march it knows, or after explicit
#    extension flags, predefines exactly the macros of plain x86-64: its
#    macros name every extension it may use.
# 2. A scratch build with CXXFLAGS for a Haswell holds no VEX or EVEX
#    instruction, in our own objects (a static glibc tool also carries the C
#    library's AVX2 routines, chosen at run time) or anywhere in a Windows or
#    musl executable; and under qemu-x86_64 -cpu Nehalem, which has no AVX, the
#    Linux tool still answers false (skipped without qemu-user).
set -eu
src=$1
objdump=$2
cxx=$3
scan=$4
shift 4
flags=
while [ "$#" -gt 0 ] && [ "$1" != -- ]; do
  flags="$flags $1"
  shift
done
[ "$#" -gt 0 ] && shift
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

# 1. Predefined macros.
macros() {
  # shellcheck disable=SC2086
  "$cxx" "$@" -dM -E -x c++ - </dev/null 2>"$tmp/cxx.err" | sort
}
plain=$(macros -march=x86-64 -mtune=generic)
[ -n "$plain" ] || {
  cat "$tmp/cxx.err" >&2
  fail "$cxx cannot preprocess for plain x86-64"
}
case $("$cxx" --version 2>/dev/null) in
  *clang*) cpus=$("$cxx" --target=x86_64-linux-gnu -print-supported-cpus 2>&1 |
    sed -n '/^Available CPUs/,/^Use /p' | sed '1d;$d' | awk '{ print $1 }') ;;
  *) cpus=$("$cxx" -Q --help=target 2>/dev/null |
    sed -n '/Known valid arguments for -march= option:/{n;p;}') ;;
esac
[ -n "$cpus" ] || {
  fail "$cxx lists no CPU models"
}
# Extension flags that distributions and x86-64-v3/v4 builds set, and those
# of every extension the compiler may use on its own, as far as CXX knows them.
explicit=
for flag in -mavx2 -mavx512f -mavx512bw -mavx512vl -mavxvnni -mfma -mf16c -mbmi -mbmi2 -mlzcnt \
  -mpopcnt -mabm -mmovbe -mcx16 -msahf -mxsave -mxsaveopt -msse4a -mtbm -mfma4 -mxop -mprfchw \
  -maes -mpclmul -msha -mgfni -mvaes -mvpclmulqdq -madx -mrdrnd -mrdseed -mfsgsbase -mcrc32; do
  if "$cxx" "$flag" -E -x c++ - </dev/null >/dev/null 2>&1; then
    explicit="$explicit $flag"
  fi
done
echo "$plain" >"$tmp/plain"
checked=0
for before in "" $(for cpu in $cpus; do echo "-march=$cpu"; done) "-march=haswell$explicit"; do
  # shellcheck disable=SC2086
  macros $before $flags >"$tmp/got"
  checked=$((checked + 1))
  cmp -s "$tmp/plain" "$tmp/got" && continue
  if [ -s "$tmp/got" ]; then
    changed=$(diff "$tmp/plain" "$tmp/got" | sed -n 's/^[<>] #define \([^ ]*\).*/\1/p' | sort -u)
    fail_later "after '${before:-nothing}' the shipping flags leave $cxx off plain x86-64:" $changed
  else
    cat "$tmp/cxx.err" >&2
    fail_later "$cxx rejects '$before$flags'"
  fi
done
echo "macros checked after $checked sets of flags: every -march $cxx knows, and$explicit"

# 2. A build for a Haswell.
CXXFLAGS="-O2 -march=haswell -mavx2" sh "$here/../lib/build_tool.sh" "$src" "$tmp/build" "$@"
# Lines of objdump's disassembly whose instruction begins (after any segment
# or address-size prefix) with a VEX (c4, c5) or EVEX (62) prefix; in 64-bit
# code these bytes begin nothing else. An instruction's line is its address
# and a colon, its bytes in hex, a tab and the instruction: GNU objdump is
# told to keep all the bytes on that line, llvm-objdump always does. The
# disassembly must hold instructions read that way, or nothing was scanned.
vex_lines() {
  width=
  "$objdump" --version 2>/dev/null | grep -q 'GNU objdump' && width=--insn-width=15
  "$objdump" -d $width "$@" >"$tmp/disassembly" || {
    fail "$objdump cannot disassemble $*"
  }
  awk 'match($0, /^ *[0-9a-f]+:[ \t]+/) {
    rest = substr($0, RSTART + RLENGTH); tab = index(rest, "\t")
    if (tab == 0) next
    n = split(substr(rest, 1, tab - 1), b, " "); i = 1; read++
    while (i <= n && b[i] ~ /^(26|2e|36|3e|64|65|67)$/) i++
    if (b[i] ~ /^(c4|c5|62)$/) print }
    END { exit read == 0 }' "$tmp/disassembly" || {
    fail "no instruction could be read in the disassembly by $objdump"
  }
}
if [ "$scan" = executable ]; then
  scanned=$(find "$tmp/build" -maxdepth 1 -type f \( -name avx2check -o -name avx2check.exe \))
else
  scanned=$(find "$tmp/build" \( -path '*/avx2check_probe.dir/*' -o -path '*/avx2check.dir/*' \) \
    -name '*.o' | sort)
fi
[ -n "$scanned" ] || {
  fail "nothing to scan in the scratch build"
}
# shellcheck disable=SC2086
vex_lines $scanned >"$tmp/vex"
names=
for f in $scanned; do names="$names $(basename "$f")"; done
echo "scanned for VEX and EVEX instructions:$names"
if [ -s "$tmp/vex" ]; then
  head -n 20 "$tmp/vex" >&2
  fail_later "$(wc -l <"$tmp/vex") VEX or EVEX instructions in code built for plain x86-64"
fi
[ "$status" = 0 ] || exit 1

[ -f "$tmp/build/avx2check.exe" ] && exit 0
sh "$here/../emulated/run.sh" "$tmp/build/avx2check" Nehalem false none
