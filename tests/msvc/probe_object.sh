#!/bin/sh
# Compiles the probe's sources as MSVC and clang-cl see them: with Clang for
# x86_64-pc-windows-msvc (so _MSC_VER is defined), compile only, with Clang's
# own headers (-ffreestanding: no MSVC headers or libraries are needed). Then
# checks the objects: <intrin.h> taken and <cpuid.h> never included, exactly
# one CPUID and one XGETBV, both in registers.cpp, ECX set to 0 just before
# the XGETBV, and nothing left to link (the intrinsics became instructions,
# not calls).
#
#   probe_object.sh SOURCE_DIR [CLANG]
# Exits 77 when Clang or llvm-objdump is missing.
set -u
src=$1
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools "${2:-clang++}:clang"
clang=$found_tool
# The LLVM tools beside this Clang, else any on PATH.
llvm_bin=$(dirname "$(readlink -f "$clang")")
require_tools "$llvm_bin/llvm-objdump|llvm-objdump:llvm"
objdump=$found_tool
require_tools "$llvm_bin/llvm-nm|llvm-nm:llvm"
nm=$found_tool

# The flags the project gives its own code, and Release's optimisation.
for source in registers readiness; do
  "$clang" --target=x86_64-pc-windows-msvc -ffreestanding -std=c++17 -O2 -fno-exceptions -fno-rtti \
    -Wall -Wextra -Wpedantic -Werror -I"$src/probe/include" -I"$src/probe/src" \
    -MD -MF "$tmp/$source.d" -c "$src/probe/src/$source.cpp" -o "$tmp/$source.obj" || {
    fail "probe/src/$source.cpp does not compile for x86_64-pc-windows-msvc"
  }
done

headers=$(tr -s ' \\\n' '\n\n\n' <"$tmp/registers.d" | grep '\.h$' | sed 's|.*/||' | sort -u | tr '\n' ' ')
echo "headers of registers.cpp: $headers"
echo " $headers" | grep -q ' intrin\.h ' || fail_later "registers.cpp did not take <intrin.h>"
if grep -h 'cpuid\.h' "$tmp/registers.d" "$tmp/readiness.d"; then
  fail_later "<cpuid.h> is included on the MSVC path"
fi

"$objdump" -d "$tmp/registers.obj" "$tmp/readiness.obj" >"$tmp/disassembly" ||
  fail_later "$objdump cannot disassemble the objects"
echo "CPUID and XGETBV in the objects, under the function that holds each:"
awk '/file format/ { sub(/.*\//, ""); object = $0 } /^[0-9a-f]+ </ { symbol = $0 }
     /[[:space:]](cpuid|xgetbv)$/ { print object; print symbol; print }' "$tmp/disassembly"
for instruction in cpuid xgetbv; do
  count=$(grep -cE "[[:space:]]$instruction\$" "$tmp/disassembly")
  [ "$count" -eq 1 ] || fail_later "$count $instruction instructions in the probe's objects, not exactly one"
done
"$objdump" -d "$tmp/readiness.obj" | grep -qE '[[:space:]](cpuid|xgetbv)$' &&
  fail_later "readiness.cpp executes CPUID or XGETBV itself"
# XGETBV reads the register ECX names, and XCR0 is register 0: the
# instruction just before it must set ECX to 0, in one of the two ways a
# compiler writes that.
before=$(awk '/[[:space:]]xgetbv$/ { print previous } { previous = $0 }' "$tmp/disassembly")
echo "just before XGETBV: $before"
echo "$before" | grep -Eq '[[:space:]](xorl[[:space:]]+%ecx, %ecx|movl[[:space:]]+\$0x0, %ecx|movl[[:space:]]+\$0, %ecx)$' ||
  fail_later "ECX is not set to 0 just before XGETBV: it reads another register than XCR0"

undefined=$("$nm" -u "$tmp/registers.obj")
[ -z "$undefined" ] || fail_later "registers.obj needs symbols from elsewhere: $undefined"

exit $status
