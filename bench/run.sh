#!/bin/sh
# Builds the release tool and the empty C program with the default preset and
# runs the start-up benchmark. Installs valgrind, hyperfine, GNU time and
# python3 from Debian's packages when any is missing.
#
#   sh bench/run.sh [--rounds N] [--runs N]
set -eu
cd "$(dirname "$0")/.."

packages="valgrind hyperfine time"
# A python3 outside Debian's packages serves as well.
command -v python3 >/dev/null || packages="$packages python3"
# shellcheck disable=SC2086
sh tests/ensure_packages.sh $packages

cmake --preset default >/dev/null
cmake --build --preset default --target avx2check avx2check_empty >/dev/null
static=$(sed -n 's/^AVX2CHECK_STATIC:BOOL=//p' build/default/CMakeCache.txt)
case $static in ON) linkage=static-pie ;; *) linkage=dynamic ;; esac
exec python3 bench/measure.py --tool build/default/avx2check --empty build/default/bench/avx2check_empty \
  --linkage "$linkage" "$@"
