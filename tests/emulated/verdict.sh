#!/bin/sh
# Runs the built avx2check on a processor emulated by qemu-x86_64 -cpu MODEL
# and checks its verdict. With CHECK "loader", glibc's loader, run on the
# same emulated processor, must give the same x86-64-v3 reading.
#
#   verdict.sh TOOL MODEL VERDICT CHECK
#
# Exit status: 0 pass, 1 fail, 77 skipped (qemu-user is not here).
set -u
tool=$1 model=$2 expected=$3 cross_check=$4

helpers='verdict qemu_model'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

model_verdict "$model"
echo "qemu -cpu $model: $verdict"
[ "$verdict" = "$expected" ] || fail "expected $expected on $model"
if [ "$cross_check" = loader ]; then
  reading=$(loader_reading on_model "$model")
  echo "loader x86-64-v3 on $model: $reading"
  case $reading in
    yes) [ "$verdict" = true ] || fail "the loader finds x86-64-v3 on $model" ;;
    no) [ "$verdict" = false ] || fail "the loader finds no x86-64-v3 on $model" ;;
    *) fail "the loader gave no x86-64-v3 reading on $model" ;;
  esac
fi
exit 0
