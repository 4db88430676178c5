#!/bin/sh
# The image of examples/container, built from its Containerfile with
# Debian's busybox-static, the tool, examples/launch.sh and the two stand-in
# builds of lib/sh/stand_in.sh's myapp_builds, which print their names and
# arguments, and run: with the tool it
# must start the build the tool's answer names; with each stand-in for the
# tool (a behaviour of lib/sh/stand_in.sh's catalogue), put over it in the
# container, the row's build. Every run is as a user other than root, on a
# read-only root, with no capability. Built twice by the README's line, it
# must be one image.
#
#   pick_build.sh CONTAINER_DIR LAUNCHER TOOL
#
# Exit status: 0 pass, 1 fail, 77 skipped (buildah, podman, runc or
# busybox-static is not here, or no python3 with markdown-it).
set -u
container_dir=$1 launcher=$2 tool=$3
helpers='verdict stand_in markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
# shellcheck source=SCRIPTDIR/lib/engines.sh
. "$(dirname "$0")/lib/engines.sh"
require_static_busybox

"$tool" >"$tmp/answer" 2>"$tmp/err"
expected_pick "$tmp/answer" $? "$tmp/err"

context=$tmp/context
mkdir "$context" && cp "$busybox" "$context/sh" && cp "$tool" "$context/avx2check" &&
  cp "$launcher" "$container_dir/Containerfile" "$context/" || fail "cannot make $context"
myapp_builds "$context"
quiet buildah_here build --tag localhost/myapp:test "$context"

# The stand-ins for the tool, each run by the image's shell and put over it,
# each a behaviour of lib/sh/stand_in.sh's catalogue ("itself" is the tool).
rows='
# stand-in        picks
  itself          by_the_tool
  true_line       myapp-x86-64-v3
  false_line      myapp-x86-64
  nothing         myapp-x86-64
  fails           myapp-x86-64
  junk            myapp-x86-64
  true_exit_3     myapp-x86-64
  true_twice      myapp-x86-64
  other_line_end  myapp-x86-64
  not_a_program   myapp-x86-64
'
tools=$tmp/tools
mkdir "$tools" || fail "cannot make $tools"
if [ "$verdict" = true ]; then by_the_tool=myapp-x86-64-v3; else by_the_tool=myapp-x86-64; fi
table_rows "$rows" "$tmp/rows"
while read -r name build; do
  over=''
  if [ "$name" != itself ]; then
    stand_in "$tools/$name" "$name"
    over="--volume $tools/$name:/opt/myapp/avx2check:ro"
  fi
  [ "$build" = by_the_tool ] && build=$by_the_tool
  # shellcheck disable=SC2086 # the words of $run_limits and $over
  podman_here run --rm $run_limits --read-only --cap-drop ALL --user 65534:65534 $over localhost/myapp:test \
    one 'two words' >"$tmp/out" 2>"$tmp/err"
  ran=$?
  if [ "$ran" != 0 ]; then
    cat "$tmp/err" >&2
    fail_later "$name: the container exited with $ran"
  elif [ "$(cat "$tmp/out")" != "$(printf '%s\n[one]\n[two words]' "$build")" ]; then
    fail_later "$name: the container printed $(tr '\n' ' ' <"$tmp/out"), where $build must start with the arguments"
  else
    echo "$name: $(tr '\n' ' ' <"$tmp/out")"
  fi
done <"$tmp/rows"

reproducible_build "$(markdown line "$container_dir/README.md" "" '^buildah build ')" "$context" \
  localhost/myapp-reproducible
exit $status
