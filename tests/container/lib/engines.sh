# shellcheck shell=sh
# Sourced by the container tests, after tests/lib/sh/prelude.sh: buildah and podman
# on a store of the test's own in $tmp (vfs, which any file system under it
# holds), so that nothing reaches the machine's images or another test's.
# podman runs containers with runc and plain cgroups, with no network, and
# under limits on open files and processes below those of a machine that is
# itself a container: podman asks for 1048576 open files, and runc fails
# ("error setting rlimits") where the hard limit is lower.
require_tools buildah:buildah podman:podman runc:runc
# shellcheck disable=SC2154 # tmp: set by tests/lib/sh/common.sh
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

# reproducible_build LINE CONTEXT NAME: LINE, a README's `buildah build`
# line as written (markdown line README PART '^buildah build '), run twice
# on copies of the folder CONTEXT (the line's last word names it): the
# second a second later, its files with other times. The two builds must be
# one image, by its ID (the digest of its configuration, which names its
# layers). The image is tagged NAME:first and NAME:second.
reproducible_build() {
  _line=$1
  [ -n "$_line" ] || fail "the README gives no one buildah build line (the reader said why, above)"
  _ids=''
  for _build in first second; do
    _dir=$tmp/reproducible/$_build
    mkdir -p "$_dir" && cp -R "$2" "$_dir/${_line##* }" || fail "cannot copy $2 to $_dir"
    [ "$_build" = first ] || { sleep 1 && find "$_dir" -exec touch -d '2001-02-03 04:05:06' {} + ; } ||
      fail "cannot set the times in $_dir"
    _command=$(printf '%s\n' "$_line" | sed "s|^buildah |buildah_here |; s|--tag [^ ]*|--tag $3:$_build|")
    (cd "$_dir" && eval "$_command") >"$tmp/reproducible.log" 2>&1 &&
      _id=$(buildah_here inspect --type image --format '{{.FromImageID}}' "$3:$_build" 2>>"$tmp/reproducible.log") || {
      cat "$tmp/reproducible.log" >&2
      fail "the README's line did not build the image: $_line"
    }
    _ids="$_ids $_id"
  done
  _second=${_ids##* } _first=${_ids% *}
  _first=${_first# }
  if [ "$_first" = "$_second" ]; then
    echo "the README's build, twice, a second apart and with other file times: one image, $_first"
  else
    fail_later "two builds by the README's line ($_line) are two images: $_first and $_second"
  fi
}
