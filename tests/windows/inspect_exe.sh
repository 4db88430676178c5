#!/bin/sh
# Inspects the built avx2check.exe: console program for x86-64, manifest
# asking for the invoker's level without UI access, only system and C runtime
# DLLs imported, ASLR (high entropy) and DEP on.
#
#   inspect_exe.sh OBJDUMP EXE
set -u
objdump=$1
exe=$2
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

headers=$("$objdump" -p "$exe") || {
  fail "$objdump cannot read $exe"
}

echo "$headers" | grep -q 'file format pei-x86-64' || fail_later "not an x86-64 PE image"
echo "$headers" | grep -Eq '^Subsystem[[:space:]]+00000003' || fail_later "not a console (CUI) program"

characteristics=$(echo "$headers" | sed -n '/^DllCharacteristics/,/^SizeOf/p')
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
  echo "$characteristics" | grep -qw "$flag" || fail_later "PE flag $flag is not set"
done
echo "DllCharacteristics: $(echo "$characteristics" | tr -s ' \t\n' ' ' | sed 's/ SizeOf.*//')"
# ASLR can move the image only if it carries its relocations.
"$objdump" -h "$exe" | grep -q ' \.reloc ' || fail_later "no .reloc section: the image cannot be moved"

dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "imports:" $dlls
[ -n "$dlls" ] || fail_later "no import table"
for dll in $dlls; do
  case $(echo "$dll" | tr 'A-Z' 'a-z') in
    kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
    *) fail_later "imports $dll, which is not part of Windows" ;;
  esac
done

command -v wrestool >/dev/null || {
  fail "wrestool (Debian: icoutils) is needed to read the manifest"
}
manifests=$(wrestool -l --type=24 "$exe")
echo "manifest resources: $manifests"
[ "$(echo "$manifests" | grep -c .)" -eq 1 ] || fail_later "expected exactly one manifest resource"
echo "$manifests" | grep -q -- '--name=1 ' || fail_later "the manifest is not resource id 1"
level=$(wrestool -x --raw --type=24 --name=1 "$exe" | tr '\n' ' ' | grep -o '<requestedExecutionLevel[^>]*>')
echo "manifest: $level"
echo "$level" | grep -q 'level="asInvoker"' || fail_later "the manifest does not ask for asInvoker"
echo "$level" | grep -q 'uiAccess="false"' || fail_later "the manifest does not say uiAccess=\"false\""

exit $status
