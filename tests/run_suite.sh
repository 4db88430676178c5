#!/bin/sh
# Sets up and runs the whole avx2check test suite on a Debian-like machine:
# installs the Debian packages the tests need when any is missing, then
# configures, builds, tests and packages every preset from scratch.
set -eu
cd "$(dirname "$0")/.."

# shellcheck disable=SC2046
sh tests/lib/ensure_packages.sh $(grep -v '^#' tests/debian-packages.txt)

for preset in default musl clang windows; do
  cmake --workflow --preset "$preset" --fresh
done
