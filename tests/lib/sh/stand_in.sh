# shellcheck shell=sh
# Sourced, after common.sh, by the tests that play the tool (or
# avx2check-explain) with stand-ins: the one catalogue of how a stand-in
# behaves, each behaviour under one name in every folder, and the function
# that writes one.
#
# stand_in FILE BEHAVIOUR [PROGRAM]: writes FILE, a stand-in that behaves as
# BEHAVIOUR below. A FILE named *.exe plays the Windows build: its lines end
# in CR LF and "the other line end" is a lone LF; elsewhere they end in LF
# and the other is CR LF. FILE is a shell script; given PROGRAM
# (tests/recipes/stand_in.cpp built for Windows) it is a copy of PROGRAM
# that carries, after its reply mark, the status to exit with and the bytes
# to write, which is all it can play.
#
# The catalogue is stand_in_behaviour's table below: each behaviour writes
# _out to standard output and exits 0 unless its row says more. $_t is the
# true line, $_f the false line, $_e the line end, $_o the other line end,
# $_a the line of avx2check-explain that finds AVX2 missing.
: "${tmp:?source common.sh before stand_in.sh}"

# stand_in_behaviour BEHAVIOUR END OTHER: the catalogue, as the variables
# stand_in writes from: _out (standard output), _args_out (the same, when
# given arguments), _err (standard error), _exits (a status, or "killed")
# and _how: "hangs" notes its process id in $tmp/hanging, for the test to
# end it, and sleeps for 120 s; "reads_stdin" reads some of its standard
# input first; "not_a_program" is the text of _out, not executable (on
# Windows, a file named .exe that is text); "missing" is no file at all.
stand_in_behaviour() {
  _t='{"avx2_compatible":true}' _f='{"avx2_compatible":false}' _e=$2 _o=$3
  _a='{"avx2_compatible":false,"missing":["AVX2"],"hypervisor":null}'
  _out='' _args_out='' _err='' _exits=0 _how=none
  case $1 in
    true_line) _out=$_t$_e ;;
    false_line) _out=$_f$_e ;;
    nothing) ;;
    no_line_end) _out=$_t ;;
    other_line_end) _out=$_t$_o ;;
    true_twice) _out=$_t$_e$_t$_e ;;
    true_then_blank) _out=$_t$_e$_e ;;
    true_then_junk) _out=$_t${_e}junk$_e ;;
    junk_line_first) _out=x$_o$_t ;;
    junk) _out=junk$_e ;;
    bare_word) _out=true$_e ;;
    string_true) _out='{"avx2_compatible":"true"}'$_e ;;
    yes_for_true) _out='{"avx2_compatible":yes}'$_e ;;
    odd_quote) _out='{"avx2_compatible":tru"}'$_e ;;
    upper_case) _out='{"AVX2_COMPATIBLE":TRUE}'$_e ;;
    json_with_a_space) _out='{"avx2_compatible": true}'$_e ;;
    true_exit_1) _out=$_t$_e _exits=1 ;;
    true_exit_3) _out=$_t$_e _exits=3 ;;
    fails) _err="avx2check: cannot run$_e" _exits=1 ;;
    noise_on_stderr) _out=$_t$_e _err=note$_e ;;
    true_then_killed) _out=$_t$_e _exits=killed ;;
    hangs) _how=hangs ;;
    reads_stdin) _out=$_t$_e _how=reads_stdin ;;
    verdict_follows_arguments) _out=$_t$_e _args_out=$_f$_e ;;
    junk_with_arguments) _out=$_f$_e _args_out=$_f${_e}junk$_e ;;
    not_a_program) _out=$_t$_e _how=not_a_program ;;
    missing) _how=missing ;;
    # Stand-ins for avx2check-explain, as the census reads them.
    explain_escapes) _out='{"avx2_compatible":false,"missing":["XCR0.AVX"],"hypervisor":"a\"b\\c\u0001"}'$_e ;;
    explain_disagrees) _out='{"avx2_compatible":true,"missing":[],"hypervisor":null}'$_e ;;
    explain_unknown_name) _out='{"avx2_compatible":false,"missing":["AVX512F"],"hypervisor":null}'$_e ;;
    explain_two_lines) _out=$_a$_e$_a$_e ;;
    explain_fails) _out=$_a$_e _exits=1 ;;
    *) fail "no stand-in behaves as \"$1\" (tests/lib/sh/stand_in.sh lists them)" ;;
  esac
  [ -n "$_args_out" ] || _args_out=$_out
}

stand_in() {
  _file=$1
  _cr=$(printf '\r')
  case $_file in
    *.exe) _end="$_cr
" _other='
' ;;
    *) _end='
' _other="$_cr
" ;;
  esac
  stand_in_behaviour "$2" "$_end" "$_other"
  rm -f "$_file"
  case $_how in
    missing) return 0 ;;
    not_a_program)
      printf '%s' "$_out" >"$_file" || fail "cannot write $_file"
      return 0
      ;;
  esac
  if [ -n "${3:-}" ]; then
    [ "$_how" = none ] && [ -z "$_err" ] && [ "$_args_out" = "$_out" ] && [ "$_exits" != killed ] ||
      fail "$2: the Windows stand-in only writes to standard output and exits"
    { cat "$3" && echo "<<avx2check stand-in reply>>$_exits" && printf '%s' "$_out"; } >"$_file" ||
      fail "cannot write $_file"
    return 0
  fi
  # The bytes go in single quotes, as they are.
  case $_out$_args_out$_err in
    *"'"*) fail "$2: a stand-in's bytes hold no single quote" ;;
  esac
  {
    echo '#!/bin/sh'
    case $_how in
      hangs) echo "echo \$\$ >>'$tmp/hanging'" && echo 'exec sleep 120' ;;
      reads_stdin) echo 'head -c 100 >/dev/null' ;;
    esac
    if [ "$_args_out" = "$_out" ]; then
      printf "printf '%%s' '%s'\n" "$_out"
    else
      printf "if [ \$# -eq 0 ]; then printf '%%s' '%s'; else printf '%%s' '%s'; fi\n" "$_out" "$_args_out"
    fi
    [ -z "$_err" ] || printf "printf '%%s' '%s' >&2\n" "$_err"
    if [ "$_exits" = killed ]; then echo 'kill -KILL $$'; else echo "exit $_exits"; fi
  } >"$_file" && chmod 0755 "$_file" || fail "cannot write $_file"
}

# myapp_builds FOLDER [PROGRAM]: the two builds of myapp that a recipe, a
# playbook or a manifest picks from, written into FOLDER as
# myapp-x86-64-v3 and myapp-x86-64, each with bytes of its own. Each prints
# its name, then each argument in brackets, one a line, and exits with the
# number its first argument gives (0 when it gives none), as
# tests/recipes/stand_in.cpp does when it plays them. Given PROGRAM (that
# stand-in built for Windows), they are myapp-x86-64-v3.exe and
# myapp-x86-64.exe, copies of PROGRAM told apart by a line at their end;
# elsewhere they are shell scripts.
myapp_builds() {
  for _build in myapp-x86-64-v3 myapp-x86-64; do
    if [ -n "${2:-}" ]; then
      { cat "$2" && echo "build $_build"; } >"$1/$_build.exe" || fail "cannot write $1/$_build.exe"
    else
      printf '%s\n' '#!/bin/sh' "echo $_build" 'for arg do echo "[$arg]"; done' \
        'case ${1:-} in "" | *[!0-9]*) exit 0 ;; *) exit "$1" ;; esac' >"$1/$_build" &&
        chmod 0755 "$1/$_build" || fail "cannot write $1/$_build"
    fi
  done
}
