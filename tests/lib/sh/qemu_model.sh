# shellcheck shell=sh
# Sourced, after common.sh, by the tests that run a program on a processor
# that qemu-user emulates (qemu-x86_64 -cpu MODEL): the one way the suite
# starts it, and skips (fails under CI=true) where qemu-user is not here.
: "${tmp:?source common.sh before qemu_model.sh}"
require_tools qemu-x86_64:qemu-user
# shellcheck disable=SC2154 # found_tool: set by require_tools (common.sh)
qemu=$found_tool

# on_model MODEL COMMAND...: runs COMMAND on MODEL, with COMMAND's own
# standard output and error; qemu's warnings about features its emulator
# lacks are left out of standard error, so that what remains is the
# program's. Its status is COMMAND's.
on_model() {
  _model=$1
  shift
  _status=0
  "$qemu" -cpu "$_model" "$@" 2>"$tmp/qemu-stderr" || _status=$?
  grep -v '^qemu-x86_64: warning: ' "$tmp/qemu-stderr" >&2 || true  # none left: grep fails, which set -e must not see
  return $_status
}

# model_wrapper FILE MODEL PROGRAM: writes FILE, an executable script that
# runs PROGRAM on MODEL whatever it is called as, with PROGRAM's output and
# status, for the tests that put the tool where a caller will run it.
model_wrapper() {
  printf "#!/bin/sh\nexec '%s' -cpu '%s' '%s' \"\$@\"\n" "$qemu" "$2" "$3" >"$1" && chmod 0755 "$1" ||
    fail "cannot write $1"
}

# model_verdict MODEL: runs $tool on MODEL, as verdict.sh's check_line runs
# it, and sets $verdict.
model_verdict() {
  check_line on_model "$1" "${tool:?set tool before model_verdict}"
}
