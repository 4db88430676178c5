#!/bin/sh
# tests/run_suite.sh runs every preset whichever fails, reports each on a
# line of its own, and exits non-zero when any failed, a workflow that
# passed but whose skip report fails among them. It runs in a scratch copy
# of the tests folder, with a cmake on PATH that records its arguments and
# fails the presets a row names, a skip report that fails for the presets a
# row names, and a package step that succeeds or fails as the row says.
#
#   suite_runner.sh RUN_SUITE
set -u
run_suite=$1
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

# A folder whose name has a space, as the suite wants under CI=true.
tree="$tmp/a tree"
mkdir -p "$tree/tests/lib/bin" "$tmp/bin"
cp "$run_suite" "$tree/tests/run_suite.sh"
: >"$tree/tests/debian-packages.txt"
cat >"$tmp/bin/cmake" <<'STUB'
#!/bin/sh
echo "$*" >>"$CALLS"
case " $FAILING " in *" $3 "*) exit 3 ;; esac
STUB
chmod +x "$tmp/bin/cmake"
cat >"$tree/tests/lib/bin/skip_report.sh" <<'STUB'
#!/bin/sh
case " $SKIPPING " in *" ${1#build/} "*) exit 1 ;; esac
STUB

# Rows: the package step's exit status, the presets whose workflow fails,
# those whose skip report fails, the runner's exit status (0 or "non-zero"), and the result each preset
# reports ("-": the presets never run).
check() {
  packages=$1 failing=$2 skipping=$3 expected_status=$4 expected_results=$5
  printf '#!/bin/sh\nexit %s\n' "$packages" >"$tree/tests/lib/bin/ensure_packages.sh"
  : >"$tmp/calls"
  CALLS=$tmp/calls FAILING=$failing SKIPPING=$skipping PATH="$tmp/bin:$PATH" sh "$tree/tests/run_suite.sh" >"$tmp/out" 2>&1
  status=$?
  case $expected_status in
    0) [ "$status" = 0 ] || fail "packages $packages, failing '$failing': exit status $status, expected 0" ;;
    *) [ "$status" != 0 ] || fail "packages $packages, failing '$failing': exit status 0, expected non-zero" ;;
  esac
  if [ "$expected_results" = - ]; then
    [ ! -s "$tmp/calls" ] || fail "packages not installed, yet cmake ran: $(cat "$tmp/calls")"
    return
  fi
  expected_calls=
  for preset in musl windows default clang; do
    expected_calls="$expected_calls--workflow --preset $preset --fresh
"
  done
  [ "$(cat "$tmp/calls")
" = "$expected_calls" ] || fail "failing '$failing': the workflows run were
$(cat "$tmp/calls")
expected every preset's, in order: the release presets first"
  for result in $expected_results; do
    preset=${result%%=*}
    word=${result#*=}
    grep -Eq "^$preset +$word\b" "$tmp/out" || {
      cat "$tmp/out" >&2
      fail "failing '$failing': no report line '$preset $word'"
    }
  done
}

check 0 "" "" 0 "default=passed musl=passed clang=passed windows=passed"
check 0 "default" "" non-zero "default=FAILED musl=passed clang=passed windows=passed"
check 0 "musl windows" "" non-zero "default=passed musl=FAILED clang=passed windows=FAILED"
check 0 "" "clang" non-zero "default=passed musl=passed clang=FAILED windows=passed"
check 1 "" "" non-zero -
echo "run_suite.sh runs every preset, reports each and fails when one fails"
