#!/bin/sh
# Sets up and runs the whole avx2check test suite on a Debian-like machine:
# installs the Debian packages the tests need when any is missing, then
# configures, builds and tests every preset from scratch.
set -eu
cd "$(dirname "$0")/.."

packages=$(grep -v '^#' tests/debian-packages.txt)
missing=
for package in $packages; do
  dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing="$missing $package"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then as_root=; else as_root=sudo; fi
  $as_root apt-get update
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y $missing
fi

for preset in default clang windows; do
  cmake --workflow --preset "$preset" --fresh
done
