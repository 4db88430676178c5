#!/bin/sh
# Builds examples/installer.nsi with makensis around the built tool and around
# stand-ins for it (a table of lib/sh/stand_in.sh's behaviours), runs each
# installer silently under Wine into a folder of its choosing, and checks
# which build of myapp it installed.
#
#   installer.sh INSTALLER_NSI TOOL STAND_IN -- RUNNER...
#
# STAND_IN is tests/recipes/stand_in.cpp built for Windows; RUNNER... is Wine.
#
# Exit status: 0 pass, 1 fail, 77 skipped (makensis or Wine is not here).
set -u
script=$1
tool=$2
windows_stand_in=$3
shift 3
helpers='stand_in runner verdict'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

require_tools makensis:nsis
run "$tool" >"$tmp/answer" 2>"$tmp/err"
answer_status=$?
[ "$answer_status" = 127 ] && not_installed Wine:wine64
expected_pick "$tmp/answer" "$answer_status" "$tmp/err"

# The installer is built in a folder whose name has a space, and installs
# into another. NSIS takes everything after /D= up to the end of the command
# line, unquoted: Wine joins its arguments with single spaces, and quotes any
# that holds one, so the folder goes in as one argument a word.
dir="$tmp/installer folder"
install="$tmp/install folder"
windows_install=Z:$(printf '%s' "$install" | tr / '\\')

# Each stand-in for the tool is a behaviour of lib/sh/stand_in.sh's
# catalogue, as avx2check.exe ("itself" is the built tool): not_a_program
# is text, which nsExec cannot start; missing no avx2check.exe at all, which
# makensis must refuse.
rows='
# stand-in          picks
  itself            by_the_tool
  true_line         v3
  false_line        baseline
  nothing           baseline
  true_then_junk    baseline
  no_line_end       baseline
  other_line_end    baseline
  upper_case        baseline
  true_exit_3       baseline
  not_a_program     baseline
  missing           no_installer
'

table_rows "$rows" "$tmp/rows"
while read -r row picks; do
  [ "$picks" = by_the_tool ] && picks=$by_the_tool
  rm -rf "$dir" "$install"
  mkdir "$dir"
  cp "$script" "$dir/"
  myapp_builds "$dir" "$windows_stand_in"
  case $row in
    itself) cp "$tool" "$dir/avx2check.exe" ;;
    *) stand_in "$dir/avx2check.exe" "$row" "$windows_stand_in" ;;
  esac

  (cd "$dir" && makensis -V2 "$(basename "$script")") </dev/null >"$tmp/log" 2>&1
  makensis_status=$?
  if [ "$picks" = no_installer ]; then
    if [ "$makensis_status" = 0 ]; then
      fail_later "$row: makensis built an installer without avx2check.exe"
    else
      echo "$row: makensis refused, as it must"
    fi
    continue
  fi
  if [ "$makensis_status" != 0 ]; then
    cat "$tmp/log" >&2
    fail_later "$row: makensis did not build the installer"
    continue
  fi

  set -f
  # shellcheck disable=SC2086 # one argument a word of the folder, on purpose
  run "$dir/myapp-setup.exe" /S /D=$windows_install </dev/null >"$tmp/out" 2>&1
  installed=$?
  set +f
  case $picks in
    v3) expected=$dir/myapp-x86-64-v3.exe ;;
    *) expected=$dir/myapp-x86-64.exe ;;
  esac
  if [ "$installed" != 0 ]; then
    cat "$tmp/out" >&2
    fail_later "$row: the installer exited $installed"
  elif [ "$(ls -A "$install" 2>/dev/null)" != myapp.exe ]; then
    fail_later "$row: the install folder holds '$(ls -A "$install" 2>/dev/null | tr '\n' ' ')', not just myapp.exe"
  elif ! cmp -s "$install/myapp.exe" "$expected"; then
    fail_later "$row: myapp.exe is not the $picks build"
  else
    echo "$row: the $picks build was installed, as it must"
  fi
done <"$tmp/rows"
exit $status
