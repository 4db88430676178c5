#!/bin/sh
# Reads the version block and the manifest back out of the built avx2check.exe
# and compares them with what they must say: the version CMake's project()
# gives, the names Windows shows, US English / Unicode; one manifest, resource
# id 1, byte-identical to the source, asking for the invoker's level without
# UI access, and naming Windows 7, 8, 8.1 and 10/11 as supported.
#
#   resources.sh EXE VERSION DESCRIPTION MANIFEST_SOURCE
# Exits 77 when wrestool (icoutils) or python3 is missing.
set -u
exe=$1
version=$2
description=$3
manifest_source=$4
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools wrestool:icoutils python3:python3
compare() {  # $1 what, $2 expected, $3 decoded: sorted, order does not matter
  sort "$2" >"$2.sorted"
  sort "$3" >"$3.sorted"
  diff -u "$2.sorted" "$3.sorted" >"$tmp/diff" || {
    cat "$tmp/diff" >&2
    fail_later "the $1 differs from the expected one (- expected, + in the executable)"
  }
}

wrestool -l "$exe" >"$tmp/list" || {
  fail "wrestool cannot read $exe"
}
cat "$tmp/list"
[ "$(grep -c -- '--type=16 ' "$tmp/list")" -eq 1 ] || fail_later "expected exactly one version resource"
grep -q -- '--type=16 --name=1 ' "$tmp/list" || fail_later "the version resource is not id 1 (VS_VERSION_INFO)"
[ "$(grep -c -- '--type=24 ' "$tmp/list")" -eq 1 ] || fail_later "expected exactly one manifest resource"
grep -q -- '--type=24 --name=1 ' "$tmp/list" || fail_later "the manifest is not resource id 1"

# The fixed version has four parts; CMake's may have fewer.
fixed=$(echo "$version.0.0.0" | cut -d. -f1-4)
cat >"$tmp/version.expected" <<EOF
fixed StrucVersion 0x00010000
fixed FileVersion $fixed
fixed ProductVersion $fixed
fixed FileFlagsMask 0x0000003f
fixed FileFlags 0x00000000
fixed FileOS 0x00040004
fixed FileType 0x00000001
fixed FileSubtype 0x00000000
fixed FileDate 0x00000000 0x00000000
string 040904B0 FileDescription=$description
string 040904B0 FileVersion=$version
string 040904B0 InternalName=avx2check
string 040904B0 OriginalFilename=avx2check.exe
string 040904B0 ProductName=avx2check
string 040904B0 ProductVersion=$version
var Translation 0x0409 1200
EOF
wrestool -x --raw --type=16 --name=1 "$exe" >"$tmp/version.bin"
if python3 "$here/resources.py" version "$tmp/version.bin" >"$tmp/version.decoded"; then
  echo "version block:"
  sed 's/^/  /' "$tmp/version.decoded"
  compare "version block" "$tmp/version.expected" "$tmp/version.decoded"
else
  fail_later "the version block does not decode"
fi

# Windows 7, 8, 8.1, and 10/11 (one id for both).
cat >"$tmp/manifest.expected" <<'EOF'
assembly manifestVersion=1.0
requestedExecutionLevel level=asInvoker uiAccess=false
supportedOS {35138b9a-5d96-4fbd-8e2d-a2440225f93a}
supportedOS {4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}
supportedOS {1f676c76-80e1-4239-95bb-83d0f6d0da78}
supportedOS {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}
EOF
wrestool -x --raw --type=24 --name=1 "$exe" >"$tmp/manifest.xml"
cmp "$tmp/manifest.xml" "$manifest_source" || fail_later "the embedded manifest is not $manifest_source"
if python3 "$here/resources.py" manifest "$tmp/manifest.xml" >"$tmp/manifest.decoded"; then
  echo "manifest:"
  sed 's/^/  /' "$tmp/manifest.decoded"
  compare manifest "$tmp/manifest.expected" "$tmp/manifest.decoded"
else
  fail_later "the manifest does not parse"
fi

exit $status
