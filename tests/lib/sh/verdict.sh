# shellcheck shell=sh
# Sourced after common.sh by the scripts that run the tool and read its line:
# every check of a verdict line goes through read_verdict. Its line ends in
# CR LF when $tool is a Windows build (.exe), in LF elsewhere: set $tool
# before the first read.
: "${tmp:?source common.sh before verdict.sh}"

# read_verdict FILE [fail_later]: sets $verdict to the verdict held in FILE,
# or, when FILE is not exactly one of the two lines, shows its bytes and
# fails the test (given fail_later: records the failure, goes on, and leaves
# $verdict empty).
read_verdict() {
  case ${tool:?set tool before read_verdict} in
    *.exe) _eol='\r\n' ;;
    *) _eol='\n' ;;
  esac
  printf "%s$_eol" '{"avx2_compatible":true}' >"$tmp/true"
  printf "%s$_eol" '{"avx2_compatible":false}' >"$tmp/false"
  # shellcheck disable=SC2034 # read by the scripts that source this file
  if cmp -s "$1" "$tmp/true"; then
    verdict=true
  elif cmp -s "$1" "$tmp/false"; then
    verdict=false
  else
    verdict=
    echo "unexpected output bytes:" >&2
    od -c "$1" >&2
    "${2:-fail}" "output is not exactly one verdict line"
  fi
}

# check_line COMMAND...: runs COMMAND (the tool, under a runner if need be)
# as a script reading its line runs it, through a pipe with standard input
# /dev/null: it must exit 0, write nothing on standard error and print one
# verdict line, which sets $verdict.
check_line() {
  { "$@" 2>"$tmp/line-err" </dev/null && echo 0 >"$tmp/line-status" || echo $? >"$tmp/line-status"; } |
    cat >"$tmp/line-out"
  expect_quiet_success "$(cat "$tmp/line-status")" "$tmp/line-err"
  read_verdict "$tmp/line-out"
}

expect_quiet_success() {  # $1 exit status, $2 stderr file
  [ "$1" = 0 ] || fail "exit status $1, expected 0"
  [ -s "$2" ] && {
    cat "$2" >&2
    fail "something was written to standard error"
  }
  return 0
}

# The build a recipe must pick beside the built tool, from the tool's answer
# in file $1, its exit status $2 and its standard error in file $3: sets
# $verdict and $by_the_tool, v3 on the true line and baseline on the false
# one, and fails on anything else.
expected_pick() {
  expect_quiet_success "$2" "$3"
  read_verdict "$1"
  # shellcheck disable=SC2034 # read by the scripts that source this file
  case $verdict in
    true) by_the_tool=v3 ;;
    *) by_the_tool=baseline ;;
  esac
  echo "the built tool says $verdict"
}

# What glibc's loader, run as "$@", says of x86-64-v3: "yes", "no", or "unknown".
loader_reading() {
  loader=/lib64/ld-linux-x86-64.so.2
  [ -x "$loader" ] || {
    echo unknown
    return
  }
  "$@" "$loader" --help >"$tmp/loader" 2>/dev/null
  if grep -q 'x86-64-v3 (supported' "$tmp/loader"; then
    echo yes
  elif grep -q 'x86-64-v3' "$tmp/loader"; then
    echo no
  else
    echo unknown
  fi
}
