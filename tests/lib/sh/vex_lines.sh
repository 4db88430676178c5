# shellcheck shell=sh
# Sourced by the test scripts, after common.sh, with $objdump set to the
# objdump to use: vex_lines FILE... prints the VEX and EVEX instructions in
# the files' code, which code built for plain x86-64 never holds.
: "${objdump:?set objdump before sourcing vex_lines.sh}" "${tmp:?source common.sh before vex_lines.sh}"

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
