#!/bin/sh
# Runs the built avx2check on a processor emulated by qemu-x86_64 -cpu MODEL
# and checks its verdict. With CHECK "loader", glibc's loader, run on the
# same emulated processor, must give the same x86-64-v3 reading.
#
#   emulated_verdict.sh BINARY MODEL VERDICT CHECK
#
# Exit status: 0 pass, 1 fail, 77 skipped (qemu-user is not here).
set -u
bin=$1 model=$2 expected=$3 cross_check=$4

# shellcheck source=SCRIPTDIR/common.sh
. "$(dirname "$0")/common.sh"
# shellcheck source=SCRIPTDIR/verdict.sh
. "$(dirname "$0")/verdict.sh"

qemu=$(command -v qemu-x86_64) || skip "qemu-x86_64 (Debian's qemu-user) is not installed"
"$qemu" -cpu "$model" "$bin" >"$tmp/out" 2>"$tmp/err"
status=$?
# qemu itself warns about features its emulator lacks; anything else on
# standard error came from the program.
grep -v '^qemu-x86_64: warning: ' "$tmp/err" >"$tmp/ours"
expect_quiet_success "$status" "$tmp/ours"
read_verdict "$tmp/out"
echo "qemu -cpu $model: $verdict"
[ "$verdict" = "$expected" ] || fail "expected $expected on $model"
if [ "$cross_check" = loader ]; then
  reading=$(loader_reading "$qemu" -cpu "$model")
  echo "loader x86-64-v3 on $model: $reading"
  case $reading in
    yes) [ "$verdict" = true ] || fail "the loader finds x86-64-v3 on $model" ;;
    no) [ "$verdict" = false ] || fail "the loader finds no x86-64-v3 on $model" ;;
    *) fail "the loader gave no x86-64-v3 reading on $model" ;;
  esac
fi
exit 0
