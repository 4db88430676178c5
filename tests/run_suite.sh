#!/bin/sh
# Sets up and runs the whole avx2check test suite on a Debian-like machine:
# installs the Debian packages the tests need when any is missing, then
# configures, builds, tests and packages every preset from scratch.
#
# Every preset runs, whichever fails: a failure in the first must not hide
# the other three. At the end one line a preset says how it went, and the
# exit status is non-zero when any preset failed.
set -u
cd "$(dirname "$0")/.." || exit 1

# shellcheck disable=SC2046
sh tests/lib/ensure_packages.sh $(grep -v '^#' tests/debian-packages.txt) || {
  echo "run_suite.sh: the Debian packages the suite needs could not be installed" >&2
  exit 1
}

presets="default musl clang windows"
report=
failed=0
for preset in $presets; do
  started=$(date +%s)
  if cmake --workflow --preset "$preset" --fresh; then
    result=passed
  else
    result="FAILED (exit status $?)"
    failed=1
  fi
  report="$report$(printf '%-8s %s in %s s' "$preset" "$result" $(($(date +%s) - started)))
"
done

echo
echo "The suite, preset by preset:"
printf '%s' "$report"
exit $failed
