# shellcheck shell=sh
# Sourced by the tests that run something as written, as root, that installs
# into this machine's own folders, without touching them: a line of README.md
# or the playbook on a host left to its defaults (tests/fleet), a document's
# shell blocks (tests/doc/documents.sh). It runs in a private root: a private
# mount namespace (unshare -m) where each of the folders below is an overlay
# whose changes go to a tmpfs, gone when it ends. The folders are every one
# that those write to, whole: beyond the folders they name, runc writes its
# state below /run, buildah its layers below /var/tmp, and Ansible its
# temporary files in root's home, whatever HOME says. Needs common.sh first.
private_folders='/etc /opt /root /run /usr/local /var'

# Skips the test where a private root cannot be had: unshare is missing or
# this is not root. The scratch folder, where the results are written, must
# not be in one of the folders overlaid.
# shellcheck disable=SC2154 # tmp: from common.sh
require_private_root() {
  require_tools unshare:util-linux
  [ "$(id -u)" = 0 ] || skip "a private mount namespace over $private_folders takes root"
  for folder in $private_folders; do
    case $tmp/ in
      "$folder"/*) fail "the scratch folder $tmp is in $folder, which the test overlays: set TMPDIR" ;;
    esac
  done
}

# private_root DIR COMMAND...: runs COMMAND in a private root, in a new mount
# namespace of its own: a tmpfs on DIR/.root, and over each of the private
# folders an overlay whose changes go there. The rest of the root file
# system is read-only there, but for the temporary folders (/tmp and
# TMPDIR, which hold the scratch folder): a write that lands outside the
# private folders fails, rather than changing this machine's own files, so
# a list that misses a folder fails the test that needs it. Its status is
# COMMAND's, or not 0 when the root could not be made (why on standard
# error).
private_root() {
  mkdir -p "$1/.root" || fail "cannot make $1/.root"
  # shellcheck disable=SC2016 # expanded by the inner shell
  folders=$private_folders temporary=${TMPDIR:-/tmp} unshare -m sh -c '
    set -e
    dir=$1
    shift
    mount -t tmpfs avx2check-test "$dir/.root"
    for folder in $folders; do
      mkdir -p "$dir/.root/upper$folder" "$dir/.root/work$folder"
      mount -t overlay avx2check-test \
        -o "lowerdir=$folder,upperdir=$dir/.root/upper$folder,workdir=$dir/.root/work$folder" "$folder"
    done
    for folder in /tmp "$temporary"; do
      mount --bind "$folder" "$folder"
    done
    mount -o remount,bind,ro /
    unset folders temporary
    exec "$@"' sh "$@"
}

# in_private_root DIR SETUP LINE CHECK: in folder DIR, in a private root,
# runs the shell commands SETUP (which make the host the line is for), the
# shell line LINE, its output in DIR/out and DIR/err and its exit status in
# DIR/status, then the shell commands CHECK, whose output is this function's:
# CHECK sees what LINE installed. DIR/status is missing when the namespace
# could not be made (why in DIR/err). The folder DIR/.root holds the tmpfs.
in_private_root() {
  mkdir -p "$1" || fail "cannot make $1"
  # shellcheck disable=SC2016 # expanded by the inner shell
  private_root "$1" sh -c '
    set -e
    dir=$1 setup=$2 line=$3 check=$4
    cd "$dir"
    eval "$setup"
    set +e
    sh -c "$line" >"$dir/out" 2>"$dir/err"
    echo $? >"$dir/status"
    eval "$check"
  ' sh "$1" "$2" "$3" "$4" 2>>"$1/err"
}

# hold_private_root DIR: a private root as in_private_root's (its tmpfs in
# DIR/.root) that lasts, over many commands, until this script ends: a
# process in the background holds it, and its pid is $held_root (the one in
# the namespace, which it writes to DIR/.held).
# in_held_root COMMAND... runs COMMAND there, in this folder; the root's
# files are under /proc/$held_root/root for a look from outside.
hold_private_root() {
  mkdir -p "$1" || fail "cannot make $1"
  # shellcheck disable=SC2016 # expanded by the inner shell
  private_root "$1" sh -c '
    echo $$ >"$1/.held.new" && mv "$1/.held.new" "$1/.held"
    while kill -0 "$2" 2>/dev/null; do sleep 1; done
  ' sh "$1" $$ 2>>"$1/err" &
  _holder=$!
  until [ -s "$1/.held" ]; do
    kill -0 "$_holder" 2>/dev/null || {
      cat "$1/err" >&2
      fail "cannot make a private root"
    }
    sleep 0.1
  done
  held_root=$(cat "$1/.held")
  cleanup="kill $held_root 2>/dev/null${cleanup:+; $cleanup}"
}

in_held_root() {
  # -r: the held process's root, which in a chroot is the chroot, not the
  # machine's.
  nsenter -t "$held_root" -m -r --wd="$PWD" "$@"
}
