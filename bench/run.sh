#!/bin/sh
# Builds the release tool and the empty C program with the default preset and
# runs the start-up benchmark. Installs valgrind, hyperfine, GNU time and
# python3 from Debian's packages when any is missing.
#
#   sh bench/run.sh [--rounds N] [--runs N]
set -eu
cd "$(dirname "$0")/.."

missing=
for package in valgrind hyperfine time python3; do
  dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing="$missing $package"
done
# A python3 outside Debian's packages serves as well.
case $missing in *python3*) command -v python3 >/dev/null && missing=$(echo "$missing" | sed 's/ python3//') ;; esac
if [ -n "$missing" ]; then
  echo "installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then as_root=; else as_root=sudo; fi
  $as_root apt-get update
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y $missing
fi

cmake --preset default >/dev/null
cmake --build --preset default --target avx2check avx2check_empty >/dev/null
static=$(sed -n 's/^AVX2CHECK_STATIC:BOOL=//p' build/default/CMakeCache.txt)
case $static in ON) linkage=static-pie ;; *) linkage=dynamic ;; esac
exec python3 bench/measure.py --tool build/default/avx2check --empty build/default/bench/avx2check_empty \
  --linkage "$linkage" "$@"
