#!/bin/sh
# The suite's own paths have a space: the sources and this build's folder,
# and so every path the tests are given (the tool, the scripts, the scratch
# builds, Wine's prefix, the documents' release trees). Every script and
# runner must take such paths, and each test of each preset shows it does
# by passing from there; this test makes sure that a run which would show
# nothing of the kind does not pass for one under CI=true.
#
#   path_with_space.sh SOURCE_DIR BUILD_DIR
set -eu
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
for folder in "$1" "$2"; do
  case $folder in
    *' '*) echo "has a space: $folder" ;;
    *) skip "$folder has no space in its path: run the suite from a checkout in a folder whose name has one" \
      "(git clone SOURCES \"/some folder/avx2check\"), as CI does" ;;
  esac
done
