#!/bin/sh
# Checks that the files of each folder of the suite reach no sibling folder:
# a script uses tests/lib and its own folder, and what two folders share
# lives in tests/lib. A reach is a path "../FOLDER/", or "/tests/FOLDER/" under
# a variable (a path, not the words of a message), that names another
# folder than lib and the file's own; add_avx2check_test refuses the same in
# a test's command. And that every shell file beside a folder's tests is one
# (a script, its first line #!): a file the tests source (its first line
# "# shellcheck shell=sh") lies in the folder's lib/, where its name says
# that it is not a test.
#
#   own_folder.sh SOURCE_DIR
set -u
src=$1
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
[ -d "$src/tests/lib" ] || fail "no tests/lib in $src"

for dir in "$src"/tests/*/; do
  folder=$(basename "$dir")
  [ "$folder" = lib ] && continue
  grep -rnoE '(\.\./|/tests/)[a-z_]+/' "$dir" | grep -vE "(\.\./|/tests/)(lib|$folder)/\$" >>"$tmp/reaches"
done
if [ -s "$tmp/reaches" ]; then
  sed "s|^$src/||" "$tmp/reaches" >&2
  fail "these files reach into a sibling folder: move what they share into tests/lib"
fi
echo "no folder of tests/ reaches into another"

for file in "$src"/tests/*/*.sh; do
  case $file in
    "$src"/tests/lib/*) continue ;;
  esac
  head -n 1 "$file" | grep -q '^#!' || echo "${file#"$src/"}" >>"$tmp/helpers"
done
if [ -s "$tmp/helpers" ]; then
  cat "$tmp/helpers" >&2
  fail "these files beside the tests are sourced, not run: move each into its folder's lib/"
fi
echo "every shell file beside the tests is a test; what they source is in a lib/"
