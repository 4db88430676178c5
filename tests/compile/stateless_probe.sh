#!/bin/sh
# The probe keeps nothing between calls: every object of its static library
# has no writable data at all, no .data, .bss or thread-local section with a
# byte in it, so no verdict or register value can be kept, not even in a
# function-local static (which would also bring its guard variable).
# Read-only data and code are all it may have.
#
#   stateless_probe.sh OBJDUMP LIBRARY   (GNU objdump, for ELF or PE objects)
set -u
objdump=$1
library=$2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

"$objdump" -h "$library" >"$tmp/sections" || fail "$objdump cannot read $library"
objects=$(grep -c 'file format' "$tmp/sections")
[ "$objects" -gt 0 ] || fail "$objdump found no object in $library"
# Every object has code: its section's flags must read as such, or this is
# not the output this script reads (llvm-objdump's -h gives no flags).
with_code=$(grep -c '^ *CONTENTS.*CODE' "$tmp/sections")
[ "$with_code" -eq "$objects" ] ||
  fail "$objdump -h shows code in $with_code of $objects objects: not GNU objdump's section flags"
# objdump -h gives each section on two lines: index, name, size (hex) and
# more, then its flags. A section that is loaded (ALLOC) and not READONLY is
# writable at run time.
awk '/file format/ { object = $1; sub(/:$/, "", object) }
     $1 ~ /^[0-9]+$/ && NF >= 7 { name = $2; size = $3; next }
     name != "" { if ($0 ~ /ALLOC/ && $0 !~ /READONLY/) print object, name, size
                  name = "" }' "$tmp/sections" >"$tmp/writable"
echo "writable sections of the probe's objects (object, section, size):"
sed 's/^/  /' "$tmp/writable"
awk '$3 !~ /^0+$/ { print "  " $1 ": " $2 " holds 0x" $3 " bytes"; found = 1 } END { exit !found }' \
  "$tmp/writable" >"$tmp/state" && {
  cat "$tmp/state" >&2
  fail "the probe keeps state between calls: its objects have writable data"
}
exit 0
