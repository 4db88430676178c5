#!/bin/sh
# A compiler launcher for a scratch build: runs the compile it is given,
# unchanged, after writing it down in RECORD_DIR so that a test can run the
# very same command again. A record is the source file's absolute path, the
# folder the command ran in, then the command itself, one argument a line.
#
#   CMAKE_CXX_COMPILER_LAUNCHER="sh;record_compile.sh;RECORD_DIR"
set -eu
records=$1
shift
source=
previous=
for arg in "$@"; do
  [ "$previous" = -c ] && source=$arg
  previous=$arg
done
if [ -n "$source" ]; then
  record=$(mktemp "$records/compile.XXXXXX")
  {
    realpath "$source"
    pwd
    for arg in "$@"; do
      printf '%s\n' "$arg"
    done
  } >"$record"
fi
exec "$@"
