# shellcheck shell=sh
# Sourced by the tests that run a line of README.md (or the playbook on a
# host left to its defaults) as written, as root, installing into this
# machine's own folders without touching them: the line runs in a private
# mount namespace (unshare -m) where each of the folders below is an overlay
# whose changes go to a tmpfs, gone when it ends. Needs common.sh first.
private_folders='/etc /run /usr/local /var'

# readme_line README SECTION PATTERN: the one line of README's section (its
# heading "SECTION", of any level, to the next heading of its level or above,
# fences and all) that the regular expression PATTERN matches; fails unless
# exactly one does. Needs tests/lib/sh/markdown.sh sourced.
readme_line() {
  markdown line "$1" "$2" "$3"
}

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

# The commands, run by sh -c in a new mount namespace with $dir set and the
# folders to overlay as its arguments, that make the private root: a tmpfs
# on $dir/.root, and over each folder an overlay whose changes go there.
# shellcheck disable=SC2016 # expanded by the inner shell
private_mounts='
    mount -t tmpfs avx2check-test "$dir/.root"
    for folder in "$@"; do
      mkdir -p "$dir/.root/upper$folder" "$dir/.root/work$folder"
      mount -t overlay avx2check-test \
        -o "lowerdir=$folder,upperdir=$dir/.root/upper$folder,workdir=$dir/.root/work$folder" "$folder"
    done'

# in_private_root DIR SETUP LINE CHECK: in folder DIR, in a private root,
# runs the shell commands SETUP (which make the host the line is for), the
# shell line LINE, its output in DIR/out and DIR/err and its exit status in
# DIR/status, then the shell commands CHECK, whose output is this function's:
# CHECK sees what LINE installed. DIR/status is missing when the namespace
# could not be made (why in DIR/err). The folder DIR/.root holds the tmpfs.
in_private_root() {
  mkdir -p "$1/.root" || fail "cannot make $1/.root"
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare -m sh -c '
    set -e
    dir=$1 setup=$2 line=$3 check=$4
    shift 4'"$private_mounts"'
    cd "$dir"
    eval "$setup"
    set +e
    sh -c "$line" >"$dir/out" 2>"$dir/err"
    echo $? >"$dir/status"
    eval "$check"
  ' sh "$1" "$2" "$3" "$4" $private_folders 2>>"$1/err"
}

# hold_private_root DIR: a private root as in_private_root's (its tmpfs in
# DIR/.root) that lasts, over many commands, until this script ends: a
# process in the background holds it, and its pid is $held_root.
# in_held_root COMMAND... runs COMMAND there, in this folder; the root's
# files are under /proc/$held_root/root for a look from outside.
hold_private_root() {
  mkdir -p "$1/.root" || fail "cannot make $1/.root"
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare -m sh -c '
    set -e
    dir=$1 parent=$2
    shift 2'"$private_mounts"'
    : >"$dir/.held"
    while kill -0 "$parent" 2>/dev/null; do sleep 1; done
  ' sh "$1" $$ $private_folders 2>>"$1/err" &
  held_root=$!
  cleanup="kill $held_root 2>/dev/null${cleanup:+; $cleanup}"
  until [ -f "$1/.held" ]; do
    kill -0 "$held_root" 2>/dev/null || {
      cat "$1/err" >&2
      fail "cannot make a private root"
    }
    sleep 0.1
  done
}

in_held_root() {
  # -r: the held process's root, which in a chroot is the chroot, not the
  # machine's.
  nsenter -t "$held_root" -m -r --wd="$PWD" "$@"
}
