# Sourced by the test scripts: a scratch folder $tmp, removed when the script
# ends, and the helpers they share. A script's exit status: 0 pass, 1 fail,
# 77 skipped (what it needs is not here).
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {  # ends the test as failed
  echo "FAIL: $*" >&2
  exit 1
}

skip() {  # ends the test as skipped
  echo "SKIP: $*"
  exit 77
}

quiet() {  # runs "$@" with its output kept for a failure report
  "$@" >"$tmp/log" 2>&1 || {
    cat "$tmp/log" >&2
    fail "$* did not succeed"
  }
}

exe_of() {  # the program NAME in FOLDER, with .exe if it is a Windows one: exe_of FOLDER NAME
  if [ -f "$1/$2.exe" ]; then echo "$1/$2.exe"; else echo "$1/$2"; fi
}

# For scripts that check many things and report every failure, not just the
# first: fail_later records one and goes on; such a script ends with
# exit $status.
status=0
fail_later() {
  echo "FAIL: $*" >&2
  status=1
}
