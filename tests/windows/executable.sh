#!/bin/sh
# Inspects the built avx2check.exe: console program for x86-64, no symbol
# table, ASLR (high entropy) and DEP on, and imports from KERNEL32.dll and
# the C runtime msvcrt.dll only, each KERNEL32 function one that the oldest
# Windows the manifest names has. The manifest and the version block are
# resources.sh's to check.
#
#   executable.sh OBJDUMP EXE
set -u
objdump=$1
exe=$2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

headers=$("$objdump" -p "$exe") || {
  fail "$objdump cannot read $exe"
}

echo "$headers" | grep -q 'file format pei-x86-64' || fail_later "not an x86-64 PE image"
echo "$headers" | grep -Eq '^Subsystem[[:space:]]+00000003' || fail_later "not a console (CUI) program"

# The linker's -s leaves out the symbol table and says so in the file
# header's characteristics (IMAGE_FILE_LOCAL_SYMS_STRIPPED, 0x0008).
file_characteristics=$(echo "$headers" | sed -n '/^Characteristics/,/^Time\/Date/p')
echo "$file_characteristics" | sed '$d' | tr -s ' \t\n' ' '
echo
echo "$file_characteristics" | grep -q 'symbols stripped' || fail_later "the symbols are not stripped"

characteristics=$(echo "$headers" | sed -n '/^DllCharacteristics/,/^SizeOf/p')
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
  echo "$characteristics" | grep -qw "$flag" || fail_later "PE flag $flag is not set"
done
echo "DllCharacteristics: $(echo "$characteristics" | tr -s ' \t\n' ' ' | sed 's/ SizeOf.*//')"
# ASLR can move the image only if it carries its relocations.
"$objdump" -h "$exe" | grep -q ' \.reloc ' || fail_later "no .reloc section: the image cannot be moved"

# Exactly the two DLLs that doc/platforms.md names. The Universal CRT
# (ucrtbase.dll, api-ms-win-crt-*.dll) is not on every Windows 7.
dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
echo "imports: $dlls"
[ "$dlls" = "kernel32.dll msvcrt.dll " ] || fail_later "imports $dlls, not exactly kernel32.dll and msvcrt.dll"

# The KERNEL32 functions the tool may import. Each is exported by KERNEL32.dll
# on 64-bit Windows 7, the oldest Windows the manifest names (and on every
# 64-bit Windows since XP x64); __C_specific_handler is KERNEL32's forward to
# NTDLL's. A function not listed fails until someone has checked that Windows
# 7 has it, and added it here.
cat >"$tmp/kernel32.allowed" <<'LIST'
DeleteCriticalSection
EnterCriticalSection
GetLastError
GetStartupInfoA
InitializeCriticalSection
LeaveCriticalSection
SetUnhandledExceptionFilter
Sleep
TlsGetValue
VirtualProtect
VirtualQuery
__C_specific_handler
LIST
# objdump lists each DLL's functions after its name, one a line (address,
# hint, name), up to a blank line.
echo "$headers" | awk '/DLL Name:/ { dll = tolower($3); next }
  NF == 0 { dll = "" }
  dll == "kernel32.dll" && $1 ~ /^[0-9a-f]+$/ && NF == 3 { print $3 }' >"$tmp/kernel32.imported"
echo "KERNEL32 functions: $(tr '\n' ' ' <"$tmp/kernel32.imported")"
[ -s "$tmp/kernel32.imported" ] || fail_later "no KERNEL32 functions found among the imports"
while read -r function; do
  grep -qx -- "$function" "$tmp/kernel32.allowed" ||
    fail_later "imports KERNEL32's $function, which is not in the list of functions Windows 7 has"
done <"$tmp/kernel32.imported"

exit $status
