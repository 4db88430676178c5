#!/bin/sh
# Runs the built avx2check the way scripts run it and checks what it does.
#
#   case.sh CASE TOOL [RUNNER...]
#
# RUNNER..., if given, runs the tool (Wine for a Windows build); each of its
# words comes as an argument of its own, so it may hold spaces.
#
# Exit status: 0 pass, 1 fail, 77 skipped (what the case needs is not here).
# Every check ends the script itself: none runs in a subshell or a pipeline.
# Standard input is /dev/null wherever a case is not about it, so that a tool
# that reads it does not wait on whatever the suite was started from.
set -u

case_name=$1
tool=$2
shift 2

helpers='verdict'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

# The cases run the tool as "$@": RUNNER... TOOL.
set -- "$@" "$tool"

case $case_name in
  output | output_false)
    # Through a pipe, as a script reading the line would have it. The
    # output_false case is for a test-only build whose probe answers false.
    check_line "$@"
    echo "verdict: $verdict"
    [ "$case_name" = output ] || [ "$verdict" = false ] || fail "the verdict is $verdict, expected false"
    ;;

  arguments)
    "$@" >"$tmp/plain" 2>"$tmp/err" </dev/null
    expect_quiet_success $? "$tmp/err"
    read_verdict "$tmp/plain"
    plain=$verdict
    long=$(printf '%04000d' 0)
    many=$(seq 1 300 | tr '\n' ' ')
    set -f  # the argument lists below are split into words, never globbed
    # shellcheck disable=SC2089,SC2090 # the JSON argument's quotes are its own bytes
    for args in "--help" "-h" "--version" "-v" "/?" "-" "--" "false" "true" \
      '{"avx2_compatible":false}' "--json --pretty -q" "$long" "$many" "ünïcödé ★"; do
      # shellcheck disable=SC2086,SC2090
      "$@" $args >"$tmp/out" 2>"$tmp/err" </dev/null
      expect_quiet_success $? "$tmp/err"
      read_verdict "$tmp/out"
      [ "$verdict" = "$plain" ] || fail "arguments '$args' changed the verdict"
    done
    "$@" "" "" >"$tmp/out" 2>"$tmp/err" </dev/null
    expect_quiet_success $? "$tmp/err"
    read_verdict "$tmp/out"
    [ "$verdict" = "$plain" ] || fail "empty arguments changed the verdict"
    ;;

  redirect)
    printf 'left over from an earlier run, longer than any verdict line\n' >"$tmp/file"
    "$@" >"$tmp/file" 2>"$tmp/err" </dev/null
    expect_quiet_success $? "$tmp/err"
    # Exactly the line's bytes: nothing of the longer text left behind.
    read_verdict "$tmp/file"
    ;;

  stdin)
    # Standard input is never read: a pipe keeps every byte in it, and a file
    # its offset, for whoever reads on after the tool.
    seq 1 2000 >"$tmp/input"
    size=$(wc -c <"$tmp/input")
    # A pipe holding all its bytes, and no writer left, before the tool
    # starts: a tool that reads finds them, and then the end, so it never
    # waits. Opened for both, the fifo lets the read end open without
    # waiting; what is written fits in a Linux pipe's buffer (64 KiB).
    mkfifo "$tmp/fifo" || fail "cannot make a fifo in $tmp"
    exec 3<>"$tmp/fifo" 4<"$tmp/fifo"
    cat "$tmp/input" >&3
    exec 3>&-
    "$@" <&4 4<&- >"$tmp/out" 2>"$tmp/err"
    expect_quiet_success $? "$tmp/err"
    read_verdict "$tmp/out"
    cat <&4 >"$tmp/left"
    exec 4<&-
    cmp -s "$tmp/input" "$tmp/left" ||
      fail "the tool took $((size - $(wc -c <"$tmp/left"))) of the $size bytes in a pipe on its standard input"
    # A file shares its offset with the shell that opened it.
    { "$@" >"$tmp/out" 2>"$tmp/err"; code=$?; cat >"$tmp/left"; } <"$tmp/input"
    expect_quiet_success $code "$tmp/err"
    read_verdict "$tmp/out"
    cmp -s "$tmp/input" "$tmp/left" ||
      fail "the tool moved the offset of a file on its standard input by $((size - $(wc -c <"$tmp/left"))) bytes"
    ;;

  agrees_with_loader)
    "$@" >"$tmp/out" 2>"$tmp/err" </dev/null
    expect_quiet_success $? "$tmp/err"
    read_verdict "$tmp/out"
    # The loader runs natively, never under the runner: Wine runs a Windows
    # build on this same processor and kernel.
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

  *)
    fail "unknown case $case_name"
    ;;
esac
exit 0
