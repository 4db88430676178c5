#!/bin/sh
# Builds the musl and glibc tools, the empty C program linked each way, the
# floor programs and the timing helpers, then runs the start-up benchmark,
# which exits non-zero when a target is not met. Installs valgrind,
# hyperfine, GNU time, binutils and python3 from Debian's packages when any
# is missing (hyperfine only to time the peers: not with --no-peers or
# --instructions-only).
#
# The builds are the benchmark's own, in build/bench/glibc and
# build/bench/musl: the presets' folders and caches are left as they are.
#
#   sh bench/run.sh [--cycles N] [--peer-rounds N] [--peer-runs N] [--no-peers] [--instructions-only]
#                    [--scale-targets FACTOR]
set -eu
cd "$(dirname "$0")/.."

packages="valgrind time binutils musl-tools musl-dev"
case " $* " in
  *" --no-peers "* | *" --instructions-only "*) ;;
  *) packages="$packages hyperfine" ;;
esac
# A python3 outside Debian's packages serves as well.
command -v python3 >/dev/null || packages="$packages python3"
# shellcheck disable=SC2086
sh tests/lib/bin/ensure_packages.sh $packages

targets="avx2check avx2check_empty avx2check_floor avx2check_job_floor avx2check_interleave avx2check_cpuid_cost"
for preset in default musl; do
  case $preset in
    default) build=build/bench/glibc ;;
    musl) build=build/bench/musl ;;
  esac
  cmake --preset "$preset" -B "$build" -DAVX2CHECK_BUILD_BENCH=ON -DAVX2CHECK_BUILD_TESTS=OFF --no-warn-unused-cli >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$build" --parallel 2 --target $targets >/dev/null
done
exec python3 bench/measure.py --musl-tool build/bench/musl/avx2check --glibc-tool build/bench/glibc/avx2check \
  --musl-empty build/bench/musl/bench/avx2check_empty --glibc-empty build/bench/glibc/bench/avx2check_empty \
  --floor build/bench/glibc/bench/avx2check_floor --job-floor build/bench/glibc/bench/avx2check_job_floor \
  --interleave build/bench/glibc/bench/avx2check_interleave \
  --cpuid-cost build/bench/glibc/bench/avx2check_cpuid_cost "$@"
