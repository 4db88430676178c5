#!/bin/sh
# Runs a launcher recipe from examples/ (launch.sh, launch.py or launch.cmd)
# as its users run it, beside the built tool and beside stand-ins for it, and
# checks which build of myapp it starts, with what arguments, and that the
# exit status comes back. The stand-ins are a table of tools that answer
# false or misbehave (below; each a behaviour of lib/sh/stand_in.sh), a
# missing tool among them; the recipe lies in a folder whose name has a
# space and runs from another, and on Linux it is also started through a
# symlink.
#
#   launchers.sh RECIPE TOOL [STAND_IN] [-- RUNNER...]
#
# RUNNER... runs the recipe: python3 for launch.py, Wine for launch.cmd. For
# launch.cmd, STAND_IN is tests/recipes/stand_in.cpp built for Windows, which
# plays the tool and both builds of myapp; elsewhere they are shell scripts.
#
# Exit status: 0 pass, 1 fail, 77 skipped (Python or Wine is not here).
set -u
recipe=$1
tool=$2
shift 2
helpers='stand_in runner verdict'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
windows_stand_in=${1:-}

case $recipe in
  *.cmd) windows=yes exe=.exe ;;
  *) windows=no exe='' ;;
esac
name=$(basename "$recipe")

# The real tool's own answer, which its row must follow; on Windows it runs
# under the recipe's runner, Wine, too.
if [ "$windows" = yes ]; then
  run "$tool" >"$tmp/answer" 2>"$tmp/err"
  answer_status=$?
  [ "$answer_status" = 127 ] && not_installed Wine:wine64
else
  if [ -n "$runner" ] && ! run --version >/dev/null 2>&1; then
    not_installed "the interpreter for $name:python3"
  fi
  "$tool" >"$tmp/answer" 2>"$tmp/err"
  answer_status=$?
fi
expected_pick "$tmp/answer" "$answer_status" "$tmp/err"

# The recipe sits in a folder whose name has a space and runs from another
# one, so it must find its programs by its own folder.
dir="$tmp/recipe folder"
elsewhere=$tmp/elsewhere
mkdir "$elsewhere"
if [ "$windows" = yes ]; then
  # A batch file that runs the recipe the way Windows wants a quoted path with
  # quoted arguments run (cmd /c strips the outermost quotes). Wine's "call"
  # loses a batch file's exit code, so this goes through a second cmd.
  printf '@cmd /c ""%%~dp0..\\recipe folder\\%s" %%*"\r\n@exit /b %%errorlevel%%\r\n' "$name" \
    >"$elsewhere/caller.cmd"
fi

# Each stand-in for the tool is a behaviour of lib/sh/stand_in.sh's
# catalogue ("itself" is the built tool); its line ends are this platform's.
# Rows for Linux alone say so.
rows='
# stand-in          picks        only_on
  itself            by_the_tool  -
  true_line         v3           -
  false_line        baseline     -
  nothing           baseline     -
  true_then_junk    baseline     -
  true_then_blank   baseline     -
  no_line_end       baseline     -
  other_line_end    baseline     -
  true_exit_3       baseline     -
  junk_line_first   baseline     -
  odd_quote         baseline     -
  true_then_killed  baseline     linux
  not_a_program     baseline     -
  missing           baseline     -
'

set_up() {  # the recipe's folder for a row: $1 the stand-in for the tool
  rm -rf "$dir"
  mkdir "$dir"
  cp "$recipe" "$dir/"
  host_tool=$dir/avx2check$exe
  myapp_builds "$dir" ${windows_stand_in:+"$windows_stand_in"}
  case $1 in
    itself) cp "$tool" "$host_tool" ;;
    *) stand_in "$host_tool" "$1" ${windows_stand_in:+"$windows_stand_in"} ;;
  esac
}

# The first argument is the exit status the stand-ins for myapp give.
set -- 5 "two words" "" tail
for arg do printf '[%s]\n' "$arg"; done >"$tmp/arguments"

# expect_run ROW BUILD STATUS: the run of ROW, which ended with STATUS and
# wrote $tmp/out and $tmp/err, started BUILD with the arguments.
expect_run() {
  { echo "$2"; cat "$tmp/arguments"; } >"$tmp/expected"
  tr -d '\r' <"$tmp/out" >"$tmp/got"
  if ! cmp -s "$tmp/got" "$tmp/expected"; then
    fail_later "$1: expected $2 to run with the arguments, got:"
    cat "$tmp/got" >&2
  elif [ "$3" != 5 ]; then
    fail_later "$1: $2 ran, but the exit status is $3, not its 5"
  elif [ -s "$tmp/err" ]; then
    fail_later "$1: $2 ran, but something was written to standard error:"
    cat "$tmp/err" >&2
  else
    echo "$1: $2 ran, as it must"
  fi
}

table_rows "$rows" "$tmp/rows"
while read -r row picks only_on; do
  [ "$only_on" = linux ] && [ "$windows" = yes ] && continue
  [ "$picks" = by_the_tool ] && picks=$by_the_tool
  case $picks in
    v3) build=myapp-x86-64-v3 ;;
    *) build=myapp-x86-64 ;;
  esac
  set_up "$row"
  if [ "$windows" = yes ]; then
    (cd "$elsewhere" && run cmd /c caller.cmd "$@") </dev/null >"$tmp/out" 2>"$tmp/err"
  else
    (cd "$elsewhere" && run "$dir/$name" "$@") </dev/null >"$tmp/out" 2>"$tmp/err"
  fi
  expect_run "$row" "$build" $?
done <"$tmp/rows"

# Reached through a symlink (in a bin/ folder on PATH, say), the recipe
# still finds the programs beside itself, not beside the link.
if [ "$windows" = no ]; then
  set_up true_line
  mkdir "$elsewhere/bin"
  ln -s "$dir/$name" "$elsewhere/bin/myapp"
  (cd "$elsewhere" && run bin/myapp "$@") </dev/null >"$tmp/out" 2>"$tmp/err"
  expect_run through_a_symlink myapp-x86-64-v3 $?
fi
exit $status
