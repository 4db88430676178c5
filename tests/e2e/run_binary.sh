#!/bin/sh
# Runs the built avx2check the way scripts run it and checks what it does.
#
#   run_binary.sh CASE BINARY [RUNNER...]             program cases, optionally
#                                                     under a runner such as wine
#   run_binary.sh emulated BINARY MODEL VERDICT CHECK  under qemu-x86_64 -cpu MODEL
#
# The runner comes as separate arguments, so each may hold spaces.
#
# Exit status: 0 pass, 1 fail, 77 skipped (what the case needs is not here).
# Every check ends the script itself: none runs in a subshell or a pipeline.
set -u

case_name=$1
bin=$2
shift 2

. "$(dirname "$0")/../common.sh"

# Text-mode line ends: CR LF from the Windows build, LF elsewhere.
case $bin in
  *.exe) eol='\r\n' ;;
  *) eol='\n' ;;
esac
printf "%s$eol" '{"avx2_compatible":true}' >"$tmp/true"
printf "%s$eol" '{"avx2_compatible":false}' >"$tmp/false"

# Sets $verdict to the verdict held in file $1, or fails if the file is not
# exactly one of the two lines.
read_verdict() {
  if cmp -s "$1" "$tmp/true"; then
    verdict=true
  elif cmp -s "$1" "$tmp/false"; then
    verdict=false
  else
    echo "unexpected output bytes:" >&2
    od -c "$1" >&2
    fail "output is not exactly one verdict line"
  fi
}

expect_quiet_success() {  # $1 exit status, $2 stderr file
  [ "$1" = 0 ] || fail "exit status $1, expected 0"
  [ -s "$2" ] && {
    cat "$2" >&2
    fail "something was written to standard error"
  }
  return 0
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

# The program cases run the tool as "$@": RUNNER... BINARY.
[ "$case_name" = emulated ] || set -- "$@" "$bin"

case $case_name in
  output)
    # Through a pipe, as a script reading the line would have it.
    { "$@" 2>"$tmp/err"; echo $? >"$tmp/status"; } | cat >"$tmp/out"
    expect_quiet_success "$(cat "$tmp/status")" "$tmp/err"
    read_verdict "$tmp/out"
    echo "verdict: $verdict"
    ;;

  arguments)
    "$@" >"$tmp/plain" 2>"$tmp/err"
    expect_quiet_success $? "$tmp/err"
    read_verdict "$tmp/plain"
    plain=$verdict
    long=$(printf '%04000d' 0)
    many=$(seq 1 300 | tr '\n' ' ')
    set -f  # the argument lists below are split into words, never globbed
    for args in "--help" "-h" "--version" "-v" "/?" "-" "--" "false" "true" \
      '{"avx2_compatible":false}' "--json --pretty -q" "$long" "$many" "ünïcödé ★"; do
      # shellcheck disable=SC2086
      "$@" $args >"$tmp/out" 2>"$tmp/err" </dev/null
      expect_quiet_success $? "$tmp/err"
      read_verdict "$tmp/out"
      [ "$verdict" = "$plain" ] || fail "arguments '$args' changed the verdict"
    done
    "$@" "" "" >"$tmp/out" 2>"$tmp/err"
    expect_quiet_success $? "$tmp/err"
    read_verdict "$tmp/out"
    [ "$verdict" = "$plain" ] || fail "empty arguments changed the verdict"
    ;;

  redirect)
    printf 'left over from an earlier run, longer than any verdict line\n' >"$tmp/file"
    "$@" >"$tmp/file" 2>"$tmp/err"
    expect_quiet_success $? "$tmp/err"
    read_verdict "$tmp/file"
    [ "$(wc -l <"$tmp/file")" -eq 1 ] || fail "file holds more than one line"
    ;;

  agrees_with_loader)
    "$@" >"$tmp/out" 2>"$tmp/err"
    expect_quiet_success $? "$tmp/err"
    read_verdict "$tmp/out"
    reading=$(loader_reading)
    # The loader's x86-64-v3 also demands CMPXCHG16B and LAHF/SAHF.
    flags=$(grep -m 1 '^flags' /proc/cpuinfo 2>/dev/null)
    has_v2_extras=no
    case " $flags " in *" cx16 "*" lahf_lm "*) has_v2_extras=yes ;; esac
    echo "avx2check: $verdict; loader x86-64-v3: $reading; cx16 and lahf_lm: $has_v2_extras"
    case $reading in
      yes) [ "$verdict" = true ] || fail "the loader finds x86-64-v3 supported" ;;
      no)
        [ "$has_v2_extras" = yes ] || skip "without cx16 or lahf_lm the loader's reading says nothing"
        [ "$verdict" = false ] || fail "the loader finds x86-64-v3 unsupported"
        ;;
      *) skip "no glibc loader report on this system" ;;
    esac
    ;;

  emulated)
    model=$1 expected=$2 cross_check=$3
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
    ;;

  *)
    fail "unknown case $case_name"
    ;;
esac
exit 0
