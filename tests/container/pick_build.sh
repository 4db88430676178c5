#!/bin/sh
# The image of examples/container, built from its Containerfile with
# Debian's busybox-static, the tool, examples/launch.sh and two stand-in
# builds that print their names and arguments, and run: with the tool it
# must start the build the tool's answer names; with each stand-in for the
# tool, put over it in the container, the row's build. Every run is as a
# user other than root, on a read-only root, with no capability.
#
#   pick_build.sh CONTAINER_DIR LAUNCHER TOOL
#
# Exit status: 0 pass, 1 fail, 77 skipped (buildah, podman, runc or
# busybox-static is not here).
set -u
container_dir=$1 launcher=$2 bin=$3
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
# shellcheck source=SCRIPTDIR/engines.sh
. "$(dirname "$0")/engines.sh"
# shellcheck source=SCRIPTDIR/../lib/verdict.sh
. "$(dirname "$0")/../lib/verdict.sh"
require_tools file:file
busybox=/bin/busybox
[ -x "$busybox" ] && file -L "$busybox" | grep -q 'statically linked' ||
  skip "no static $busybox (Debian: busybox-static)"

"$bin" >"$tmp/answer" 2>"$tmp/err"
expected_pick "$tmp/answer" $? "$tmp/err"

context=$tmp/context
mkdir "$context" && cp "$busybox" "$context/sh" && cp "$bin" "$context/avx2check" &&
  cp "$launcher" "$container_dir/Containerfile" "$context/" || fail "cannot make $context"
for build in myapp-x86-64-v3 myapp-x86-64; do
  printf '#!/bin/sh\necho %s "$@"\n' "$build" >"$context/$build" && chmod 0755 "$context/$build" ||
    fail "cannot write $context/$build"
done
quiet buildah_here build --tag localhost/myapp:test "$context"

# The stand-ins for the tool, each run by the image's shell.
tools=$tmp/tools
mkdir "$tools" || fail "cannot make $tools"
stand_in() {  # stand_in NAME LINES...: a tool that runs the shell lines
  name=$1
  shift
  printf '#!/bin/sh\n' >"$tools/$name"
  printf '%s\n' "$@" >>"$tools/$name"
  chmod 0755 "$tools/$name"
}
stand_in true "echo '{\"avx2_compatible\":true}'"
stand_in false "echo '{\"avx2_compatible\":false}'"
stand_in silent 'exit 0'
stand_in fails 'echo "avx2check: cannot run" >&2' 'exit 1'
stand_in junk 'echo junk'
stand_in true_exit_3 "echo '{\"avx2_compatible\":true}'" 'exit 3'
stand_in true_twice "echo '{\"avx2_compatible\":true}'" "echo '{\"avx2_compatible\":true}'"
stand_in true_crlf "printf '{\"avx2_compatible\":true}\\r\\n'"
stand_in not_executable "echo '{\"avx2_compatible\":true}'"
chmod 0644 "$tools/not_executable"

if [ "$verdict" = true ]; then by_the_tool=myapp-x86-64-v3; else by_the_tool=myapp-x86-64; fi
while read -r tool build; do
  case $tool in
    itself) over='' ;;
    *) over="--volume $tools/$tool:/opt/myapp/avx2check:ro" ;;
  esac
  [ "$build" = by_the_tool ] && build=$by_the_tool
  # shellcheck disable=SC2086 # the words of $run_limits and $over
  podman_here run --rm $run_limits --read-only --cap-drop ALL --user 65534:65534 $over localhost/myapp:test \
    one 'two words' >"$tmp/out" 2>"$tmp/err"
  ran=$?
  if [ "$ran" != 0 ]; then
    cat "$tmp/err" >&2
    fail_later "$tool: the container exited with $ran"
  elif [ "$(cat "$tmp/out")" != "$build one two words" ]; then
    fail_later "$tool: the container printed $(cat "$tmp/out"), where $build must start with the arguments"
  else
    echo "$tool: $(cat "$tmp/out")"
  fi
done <<'ROWS'
itself          by_the_tool
true            myapp-x86-64-v3
false           myapp-x86-64
silent          myapp-x86-64
fails           myapp-x86-64
junk            myapp-x86-64
true_exit_3     myapp-x86-64
true_twice      myapp-x86-64
true_crlf       myapp-x86-64
not_executable  myapp-x86-64
ROWS
exit $status
