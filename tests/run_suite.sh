#!/bin/sh
# Sets up and runs the whole avx2check test suite on a Debian-like machine:
# installs the Debian packages the tests need when any is missing, then
# configures, builds, tests and packages every preset from scratch.
#
# Every preset runs, whichever fails: a failure in the first must not hide
# the other three. At the end one line a preset says how it went, and the
# exit status is non-zero when any preset failed.
#
# The release presets go first: the default preset's document tests read the
# release trees their workflows made (build/musl, build/windows) rather than
# running them again. Each preset builds and runs as many tests at once as
# the machine has cores, unless CMAKE_BUILD_PARALLEL_LEVEL and
# CTEST_PARALLEL_LEVEL say otherwise.
set -u
cd "$(dirname "$0")/.." || exit 1

# What the suite needs of the machine, told at once rather than by a test
# half an hour in: under CI=true, a checkout whose path has a space (every
# test then meets one, compile.path_with_space checks it), and a real root,
# not a chroot (the fleet's private roots are mount namespaces).
if [ "${CI:-}" = true ]; then
  case $(pwd) in
    *' '*) ;;
    *)
      echo "FAIL: the suite runs from a checkout whose path has a space, so that every test meets one;" \
        "$(pwd) has none (clone it into one: git clone $(pwd) \"/some folder/avx2check\")" >&2
      exit 1
      ;;
  esac
  # A chroot's root is no mount of its own: no mount shows it as "/".
  if ! awk '$5 == "/" { root = 1 } END { exit !root }' /proc/self/mountinfo 2>/dev/null; then
    echo "FAIL: the suite runs on a machine's or container's own root, not in a chroot:" \
      "the fleet tests' mount namespaces (unshare -m, nsenter) need one" >&2
    exit 1
  fi
fi

# shellcheck disable=SC2046
sh tests/lib/bin/ensure_packages.sh $(grep -v '^#' tests/debian-packages.txt) || {
  echo "run_suite.sh: the Debian packages the suite needs could not be installed" >&2
  exit 1
}

cores=$(nproc 2>/dev/null || echo 2)
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$cores}
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$cores}
# Tells doc.workflows that this run's musl and windows workflows came first.
AVX2CHECK_SUITE_RUN=1
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL AVX2CHECK_SUITE_RUN

presets="musl windows default clang"
report=
failed=0
# Each workflow's output is kept in build/PRESET.log, which
# tests/lib/bin/skip_report.sh reads from outside CTest: a test skipped (failed,
# under CI=true) or a skip code other than the suite's fails the preset too.
mkdir -p build
for preset in $presets; do
  started=$(date +%s)
  log=build/$preset.log
  { cmake --workflow --preset "$preset" --fresh; echo $? >"$log.status"; } 2>&1 | tee "$log"
  status=$(cat "$log.status" 2>/dev/null || echo 1)
  rm -f "$log.status"
  if [ "$status" != 0 ]; then
    result="FAILED (exit status $status)"
    failed=1
  elif ! sh tests/lib/bin/skip_report.sh "build/$preset" "$log"; then
    result="FAILED (tests skipped or a wrong skip code: tests/lib/bin/skip_report.sh above)"
    failed=1
  else
    result=passed
  fi
  report="$report$(printf '%-8s %s in %s s' "$preset" "$result" $(($(date +%s) - started)))
"
done

echo
echo "The suite, preset by preset:"
printf '%s' "$report"
exit $failed
