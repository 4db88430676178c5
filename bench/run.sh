#!/bin/sh
# Builds the musl and glibc tools, the empty C program linked each way, the
# floor program and the timing helpers, then runs the start-up benchmark.
# Installs valgrind, hyperfine, GNU time, binutils and python3 from Debian's
# packages when any is missing.
#
#   sh bench/run.sh [--cycles N] [--peer-rounds N] [--peer-runs N] [--instructions-only]
set -eu
cd "$(dirname "$0")/.."

packages="valgrind hyperfine time binutils musl-tools musl-dev"
# A python3 outside Debian's packages serves as well.
command -v python3 >/dev/null || packages="$packages python3"
# shellcheck disable=SC2086
sh tests/lib/ensure_packages.sh $packages

targets="avx2check avx2check_empty avx2check_floor avx2check_interleave avx2check_cpuid_cost"
for preset in default musl; do
  cmake --preset "$preset" -DAVX2CHECK_BUILD_BENCH=ON >/dev/null
  # shellcheck disable=SC2086
  cmake --build --preset "$preset" --target $targets >/dev/null
done
exec python3 bench/measure.py --musl-tool build/musl/avx2check --glibc-tool build/default/avx2check \
  --musl-empty build/musl/bench/avx2check_empty --glibc-empty build/default/bench/avx2check_empty \
  --floor build/default/bench/avx2check_floor --interleave build/default/bench/avx2check_interleave \
  --cpuid-cost build/default/bench/avx2check_cpuid_cost "$@"
