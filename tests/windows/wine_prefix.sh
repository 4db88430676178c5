#!/bin/sh
# Checks that the Wine runner keeps its prefix and lock to this build: what
# another user or build leaves in the shared temporary folder, at the paths a
# runner of fixed names would take there, neither breaks a run nor is used
# by it, and the prefix it hands Wine lies in the build folder.
#
#   wine_prefix.sh BUILD_DIR EXE RUNNER...
#
# Wine itself is played by stand-ins that note the prefix they are given: a
# real Wine run with another TMPDIR would start a second wineserver on the
# build's prefix beside the one the suite's other tests use.
#
# Exit status: 0 pass, 1 fail.
set -u
build=$1
exe=$2
shift 2
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"

mkdir "$tmp/bin"
# wineserver answers that a server is up already, so wineboot is not run.
printf '#!/bin/sh\nexit 2\n' >"$tmp/bin/wineserver"
printf '#!/bin/sh\nprintf "%%s\\n" "$WINEPREFIX" >"%s"\n' "$tmp/prefix" >"$tmp/bin/wine"
chmod +x "$tmp/bin/wineserver" "$tmp/bin/wine"

# Each row plants something at the fixed names in a temporary folder of its
# own, which the run gets as TMPDIR.
shared="$tmp/shared tmp"
foreign=$tmp/foreign
name=avx2check-wine-$(id -u)
for row in links_to_a_foreign_folder a_file_in_the_way; do
  rm -rf "$shared" "$foreign" "$tmp/prefix"
  mkdir "$shared" "$foreign"
  printf 'not yours\n' >"$foreign/lock"
  case $row in
    links_to_a_foreign_folder) ln -s "$foreign" "$shared/$name" ;;
    a_file_in_the_way) printf 'not a folder\n' >"$shared/$name" ;;
  esac
  ln -s "$foreign/lock" "$shared/$name.lock"
  planted=$(ls -A "$shared")

  PATH="$tmp/bin:$PATH" TMPDIR=$shared "$@" "$exe" >"$tmp/out" 2>&1 </dev/null
  result=$?
  prefix=$(cat "$tmp/prefix" 2>/dev/null)
  echo "$row: exit status $result, Wine prefix ${prefix:-none}"
  [ "$result" = 0 ] || fail_later "$row: the run failed: $(cat "$tmp/out")"
  case $prefix in
    "$build"/*) ;;
    *) fail_later "$row: the Wine prefix is not in the build folder $build" ;;
  esac
  [ "$(ls -A "$shared")" = "$planted" ] || fail_later "$row: the run left files in the shared folder"
  [ "$(ls -A "$foreign")" = lock ] || fail_later "$row: the run wrote into the foreign folder"
  [ "$(cat "$foreign/lock")" = 'not yours' ] || fail_later "$row: the run wrote to the foreign lock file"
done
exit $status
