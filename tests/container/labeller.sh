#!/bin/sh
# The node-labelling image of examples/kubernetes, built from its
# Containerfile with Debian's busybox-static, the tool, avx2check-explain
# and the census, and run the way its DaemonSet runs it (daemonset.py reads the manifest: its
# user, read-only root, dropped capabilities, command and hostPath mount,
# here a folder of the test's): the feature file must appear in the host's
# folder with the label's full name and the tool's answer, under an expiry
# three days ahead, mode 0644, owned by root, no temporary file left; the
# preStop hook must remove it, and so must stopping the pod (TERM), which
# must end it with status 0. The manifest must also ask for what podman does
# not play: every node, small requests, no service account token.
#
#   labeller.sh KUBERNETES_DIR CENSUS TOOL EXPLAIN
#
# EXPLAIN: the built avx2check-explain, which the image carries: the
# feature file must also hold the level it gives on this machine.
#
# Exit status: 0 pass, 1 fail, 77 skipped (buildah, podman, runc,
# busybox-static or python3 with PyYAML is not here).
set -u
kubernetes_dir=$1 census=$2 tool=$3 explain=$4
helpers='verdict markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
# shellcheck source=SCRIPTDIR/lib/engines.sh
. "$(dirname "$0")/lib/engines.sh"
require_static_busybox
require_tools 'python3 with yaml:python3-yaml'
python=$found_tool
manifest=$kubernetes_dir/avx2check-census.yaml
daemonset() {
  "$python" "$(dirname "$0")/daemonset.py" "$@"
}

"$tool" >"$tmp/answer" 2>"$tmp/err"
expected_pick "$tmp/answer" $? "$tmp/err"
level=$("$explain" | sed -n 's/.*,"level":"\(x86-64[-v0-9]*\)",.*/\1/p')
[ -n "$level" ] || fail "$explain gives no level on this machine: $("$explain")"

# The image, from a folder laid out as README.md says.
context=$tmp/context
mkdir "$context" && cp "$busybox" "$context/sh" && cp "$tool" "$context/avx2check" &&
  cp "$explain" "$context/avx2check-explain" &&
  cp "$census" "$kubernetes_dir/Containerfile" "$context/" || fail "cannot make $context"
quiet buildah_here build --tag localhost/avx2check-census:test "$context"
cleanup='podman_here rm --force --time 0 census >/dev/null 2>&1'

# The host's folder is not there yet: NFD has not made it on this node.
host=$tmp/host/features.d
mkdir -p "$tmp/host" || fail "cannot make $tmp/host"
grace=$(daemonset grace "$manifest") || exit 1
# What the manifest asks for, beside what podman plays below.
if daemonset hardening "$manifest" >"$tmp/hardening" 2>&1; then
  echo "the DaemonSet asks for every x86-64 Linux node, NFD's folder, no capability, a read-only root, small requests and a preStop hook"
else
  fail_later "$(cat "$tmp/hardening")"
fi

# start: the pod's container started as the DaemonSet starts it; waits
# until its feature file is there, or the container has ended.
start() {
  podman_here rm --force --time 0 census >/dev/null 2>&1
  started_at=$(date -u +%s)
  # shellcheck disable=SC2086 # the words of $podman_options and $run_limits
  daemonset run "$manifest" localhost/avx2check-census:test "$host" census -- podman $podman_options run $run_limits \
    >"$tmp/run.out" 2>"$tmp/run.err" || {
    cat "$tmp/run.out" "$tmp/run.err" >&2
    fail "the DaemonSet's container did not start"
  }
  tries=0
  until [ -e "$host/avx2check" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] && [ "$(podman_here inspect --format '{{.State.Running}}' census)" = true ] || {
      podman_here logs census >&2
      fail "the DaemonSet's container wrote no $host/avx2check (its folder $(stat -c '%a %u:%g' "$host" 2>&1))"
    }
    sleep 0.1
  done
  ended_at=$(date -u +%s)
}

# check_file: the feature file in the host's folder, as the census wrote it
# between $started_at and $ended_at.
check_file() {
  expiry=$(sed -n '1s/^# +expiry-time=\([0-9]\{4\}-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]Z\)$/\1/p' \
    "$host/avx2check")
  written=$(($(date -u -d "${expiry:-1970-01-01}" +%s) - 259200))
  if [ -z "$expiry" ] || ! printf '# +expiry-time=%s\nfeature.node.kubernetes.io/avx2_compatible=%s\n%s\n' "$expiry" \
    "$verdict" "feature.node.kubernetes.io/x86_64_level=$level" | cmp -s - "$host/avx2check"; then
    fail_later "$1: the feature file is not the expiry line, the label for $verdict and the level $level: $(od -c "$host/avx2check" | head -n 8)"
  elif [ "$written" -lt "$started_at" ] || [ "$written" -gt "$ended_at" ]; then
    fail_later "$1: the feature file expires at $expiry, not three days after it was written"
  elif [ "$(stat -c '%a %u:%g' "$host/avx2check")" != "644 0:0" ]; then
    fail_later "$1: the feature file has mode and owner $(stat -c '%a %u:%g' "$host/avx2check"), not 644 0:0"
  elif [ "$(ls -A "$host")" != avx2check ]; then
    fail_later "$1: the host's folder holds $(ls -A "$host" | tr '\n' ' ')"
  else
    echo "$1: the host's folder holds avx2check, mode 644, root's: $(tr '\n' ' ' <"$host/avx2check")"
  fi
}

# The preStop hook removes the file; the container goes on.
start
check_file "started"
# shellcheck disable=SC2086 # the words of $podman_options
daemonset pre-stop "$manifest" census -- podman $podman_options exec >"$tmp/hook" 2>&1 ||
  fail_later "the preStop hook failed: $(cat "$tmp/hook")"
if [ -e "$host/avx2check" ]; then
  fail_later "the preStop hook left the feature file"
else
  echo "preStop: the feature file is gone"
fi

# Stopping the pod (TERM) removes the file too, and the container ends
# with status 0 within the grace period.
start
check_file "started again"
quiet podman_here stop --time "$grace" census
code=$(podman_here inspect --format '{{.State.ExitCode}}' census)
if [ -e "$host/avx2check" ]; then
  fail_later "stopped, the pod left the feature file"
elif [ "$code" != 0 ]; then
  fail_later "stopped, the pod's container exited with $code"
else
  echo "stopped: the feature file is gone, and the container exited with 0"
fi

# Run plainly, as the README runs it, with the image's own user: it still
# writes a folder that is root's, mode 0755, as NFD's is.
plain=$tmp/plain/features.d
mkdir -p "$plain" && chmod 0755 "$plain" || fail "cannot make $plain"
# shellcheck disable=SC2086 # the words of $run_limits
podman_here run --rm $run_limits --read-only --cap-drop ALL --volume "$plain:/features.d" \
  localhost/avx2check-census:test --textfile-dir '' --feature-dir /features.d >"$tmp/plain.out" 2>&1
ran=$?
if [ "$ran" != 0 ] || [ ! -f "$plain/avx2check" ]; then
  fail_later "run plainly, the image exited with $ran and wrote $(ls -A "$plain") into a folder of root's: $(cat "$tmp/plain.out")"
else
  echo "run plainly: the image's user wrote avx2check into a folder of root's"
fi

# Built as the README says, twice: one image.
reproducible_build "$(markdown line "$kubernetes_dir/README.md" census-image '^buildah build ')" "$context" \
  localhost/avx2check-census-reproducible
exit $status
