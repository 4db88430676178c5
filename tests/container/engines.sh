# shellcheck shell=sh
# Sourced by the container tests, after ../lib/sh/common.sh: buildah and podman
# on a store of the test's own in $tmp (vfs, which any file system under it
# holds), so that nothing reaches the machine's images or another test's.
# podman runs containers with runc and plain cgroups, with no network, and
# under limits on open files and processes below those of a machine that is
# itself a container: podman asks for 1048576 open files, and runc fails
# ("error setting rlimits") where the hard limit is lower.
require_tools buildah:buildah podman:podman runc:runc
# shellcheck disable=SC2154 # tmp: set by ../lib/sh/common.sh
store="--root $tmp/store/root --runroot $tmp/store/run --storage-driver vfs"
podman_options="$store --tmpdir $tmp/store/libpod --runtime runc --cgroup-manager cgroupfs --events-backend file"
# shellcheck disable=SC2034 # used by the scripts that source this file
run_limits="--network none --ulimit nofile=1024:1024 --ulimit nproc=1024:1024"

buildah_here() {
  # shellcheck disable=SC2086 # the words of $store
  buildah $store "$@"
}

podman_here() {
  # shellcheck disable=SC2086 # the words of $podman_options
  podman $podman_options "$@"
}

# require_static_busybox: $busybox is Debian's static busybox, the shell of
# the images, or the test skips.
require_static_busybox() {
  require_tools file:file
  busybox=/bin/busybox
  [ -x "$busybox" ] && file -L "$busybox" | grep -q 'statically linked' ||
    not_installed "a static $busybox:busybox-static"
}
