#!/bin/sh
# The tool's OCI image (the fixture oci_image) run with podman, as a user
# runs it: its line must be the tested tool's, byte for byte, with exit
# status 0 and nothing on standard error, in a plain container and in one
# with a read-only root, no capability and any arguments.
#
#   oci_run.sh ARCHIVE TOOL
#
# Exit status: 0 pass, 1 fail, 77 skipped (buildah, podman or runc is not
# here).
set -u
archive=$1 tool=$2
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
# shellcheck source=SCRIPTDIR/lib/engines.sh
. "$(dirname "$0")/lib/engines.sh"
[ -f "$archive" ] || fail "no image in $archive: container.oci_image, the fixture of this test, failed"

"$tool" >"$tmp/expected" 2>"$tmp/expected.err" || fail "the tool exited with $?"
[ ! -s "$tmp/expected.err" ] || fail "the tool wrote to standard error: $(cat "$tmp/expected.err")"
quiet podman_here load --quiet --input "$archive"
image=$(podman_here images --quiet --no-trunc | head -n 1)
[ -n "$image" ] || fail "podman loaded no image from $archive"

for way in plain hardened; do
  case $way in
    plain) set -- "$image" ;;
    hardened) set -- --read-only --cap-drop ALL --security-opt no-new-privileges "$image" --help extra ;;
  esac
  # shellcheck disable=SC2086 # the words of $run_limits
  podman_here run --rm $run_limits "$@" >"$tmp/out" 2>"$tmp/err"
  ran=$?
  if [ "$ran" != 0 ]; then
    cat "$tmp/err" >&2
    fail_later "$way: podman run exited with $ran"
  elif [ -s "$tmp/err" ]; then
    fail_later "$way: standard error holds: $(cat "$tmp/err")"
  elif ! cmp -s "$tmp/out" "$tmp/expected"; then
    fail_later "$way: the image printed $(od -c "$tmp/out" | head -n 3), where the tool prints $(od -c "$tmp/expected" | head -n 3)"
  else
    echo "$way: the image printed $(cat "$tmp/out"), as the tool does"
  fi
done
exit $status
