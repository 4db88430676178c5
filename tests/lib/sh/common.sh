# shellcheck shell=sh
# Sourced by the test scripts: a scratch folder $tmp, removed when the script
# ends, and the helpers they share. A script's exit status: 0 pass, 1 fail,
# 77 skipped (what it needs is not here). Under CI=true nothing is skipped: a
# test that cannot run fails, and says what is missing.

fail() {  # ends the test as failed
  echo "FAIL: $*" >&2
  exit 1
}

skip() {  # ends the test as skipped, or as failed under CI
  if [ "${CI:-}" = true ]; then
    fail "cannot run under CI=true: $*"
  fi
  echo "SKIP: $*"
  exit 77
}

# require_tools TOOL:PACKAGE...: skips (fails under CI=true) unless each
# TOOL is here, with one message, for the first that is not:
#   SKIP: TOOL is not installed (Debian: PACKAGE)
# PACKAGE is the Debian package that has it (or several, as apt-get install
# takes them). TOOL is one of
#   NAME                a program on PATH
#   /PATH               a file there: a program, a library, a device
#   python3 with M...   a python3 that imports each module M (python_with)
#   A|B...              any of these, the first one here counting
# It leaves in found_tool what the last TOOL was found as: the program's or
# file's path, or the python3.
require_tools() {
  for _required in "$@"; do
    # shellcheck disable=SC2034 # read by the scripts that source this file
    found_tool=$(tool_path "${_required%:*}") ||
      not_installed "$(echo "${_required%:*}" | sed 's/|/ or /g'):${_required##*:}"
  done
}

tool_path() {  # TOOL, as require_tools takes it: prints where it is; fails when it is not here
  _alternatives=$1
  while [ -n "$_alternatives" ]; do
    _one=${_alternatives%%|*}
    case $_alternatives in
      *'|'*) _alternatives=${_alternatives#*|} ;;
      *) _alternatives= ;;
    esac
    case $_one in
      'python3 with '*) python_with ${_one#python3 with } && return 0 ;;
      /*) [ -e "$_one" ] && echo "$_one" && return 0 ;;
      ?*) command -v "$_one" && return 0 ;;
    esac
  done
  return 1
}

# not_installed NAME:PACKAGE: require_tools's skip, for a test that finds
# what it needs another way (a runner that exits 127, a check of a build).
not_installed() {
  skip "${1%:*} is not installed (Debian: ${1##*:})"
}


# The scratch folder must be a new, empty folder that this script can write
# to: with an unusable TMPDIR (TMPDIR=/proc, say) mktemp fails, and every
# "$tmp/..." would name a file at the root instead.
tmp=$(mktemp -d 2>/dev/null) && [ -n "$tmp" ] && [ -d "$tmp" ] && [ -w "$tmp" ] &&
  [ -z "$(ls -A "$tmp")" ] || fail "cannot make a scratch folder in ${TMPDIR:-/tmp} (set TMPDIR to a writable folder)"
case $tmp in
  /*) ;;
  *) tmp=$(cd "$tmp" && pwd) ;;
esac
cleanup=  # commands a script adds, run before the scratch folder goes
# The tests' git commands work on checkouts of their own: none of git's
# settings for a repository (a hook that runs the suite has them) may point
# them at the developer's.
unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE GIT_OBJECT_DIRECTORY GIT_COMMON_DIR
trap 'eval "$cleanup"; rm -rf "$tmp"' EXIT

quiet() {  # runs "$@" with its output kept for a failure report
  "$@" >"$tmp/log" 2>&1 || {
    cat "$tmp/log" >&2
    fail "$* did not succeed"
  }
}

# copy_sources SOURCE_DIR COPY: copies the sources in SOURCE_DIR into COPY
# as its commit has them, without build trees or repository data: in a git
# checkout, the files git tracks, as the work tree has them (an edit not yet
# committed included, so that a developer tests what is about to be
# committed), and no file git does not track, whatever it is (a build tree,
# a release unpacked for checking, a scratch file): what lies in the work
# tree changes no package built from the copy. Elsewhere (sources unpacked
# from a source archive), every file outside ./build and ./.git and outside
# any folder holding a CMakeCache.txt. The files are listed first and then
# packed by name, so that a tree someone is working in while the suite runs
# (an editor saving, a checkout) does not fail the copy: tar fails ("file
# changed as we read it") when a folder it walks gains or loses an entry
# meanwhile. A file listed and gone before tar reads it is left out.
copy_sources() {
  mkdir -p "$2" || fail "cannot make $2"
  if [ "$(git -C "$1" rev-parse --show-prefix 2>/dev/null)" = "" ] &&
    git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$1" ls-files -z --cached >"$tmp/sources.list" || fail "git cannot list the files of $1"
  else
    (cd "$1" && find . \( -path ./build -o -path ./.git -o -type d -exec test -f {}/CMakeCache.txt \; \) -prune -o \
      ! -type d -print0) >"$tmp/sources.list" || fail "cannot list the files of $1"
  fi
  (cd "$1" && tar --null --no-recursion --ignore-failed-read --warning=no-failed-read -cf "$tmp/sources.tar" \
    -T "$tmp/sources.list") || fail "cannot pack the sources in $1"
  # Owners and modes as a user's own checkout has them, under this umask.
  (cd "$2" && tar --no-same-owner --no-same-permissions -xf "$tmp/sources.tar") || fail "cannot unpack the sources into $2"
}

# The time of the commits the suite makes of the sources, in seconds since
# 1970: one fixed time, so that what is packed from them is the same at
# every run, and a second build of the same commit can be held to it.
# shellcheck disable=SC2034 # read by the scripts that source this file
commit_time=1700000000

# commit_sources DIR EPOCH: makes the sources copied into DIR a git checkout
# of one commit, made at EPOCH (seconds since 1970), as a user's checkout is.
# Its author time is a day earlier, as a rebased or applied commit has it:
# the commit's time is the release's, never the author's.
# cmake/release/time.cmake's part commit-placeholders holds placeholders in a
# checkout, and the commit's time and id in sources unpacked from a source
# archive (git archive writes them), which the release archive then carries:
# the placeholders are put back first, so that the copy packs its own
# commit's time wherever the suite runs from.
commit_sources() {
  sed -i -e '/^# part: commit-placeholders$/,/^$/ {' \
    -e 's/^set(avx2check_commit_time "[0-9]*")$/set(avx2check_commit_time "$Format:%ct$")/' \
    -e 's/^set(avx2check_commit "[0-9a-f]*")$/set(avx2check_commit "$Format:%H$")/' -e '}' \
    "$1/cmake/release/time.cmake" || fail "cannot write $1/cmake/release/time.cmake"
  [ "$(sed -n '/^# part: commit-placeholders$/,/^$/ { /^set(avx2check_[a-z_]* "\$Format:%[a-zA-Z]*\$")$/p }' \
    "$1/cmake/release/time.cmake" | wc -l)" = 2 ] ||
    fail "$1/cmake/release/time.cmake's part commit-placeholders does not hold the commit's two placeholders"
  quiet git -C "$1" init -q
  quiet git -C "$1" add -A
  GIT_AUTHOR_DATE="@$(($2 - 86400)) +0000" GIT_COMMITTER_DATE="@$2 +0000" quiet git -C "$1" \
    -c user.name=avx2check -c user.email=avx2check@example.invalid commit -q -m sources
}

# checkout_sources SOURCE_DIR COPY EPOCH: the sources in SOURCE_DIR copied
# into COPY and made a checkout of one commit at EPOCH.
checkout_sources() {
  copy_sources "$1" "$2"
  commit_sources "$2" "$3"
}

# elsewhere FOLDER MAKE COMMAND...: the second build of a reproducible
# release, which must give the first one's bytes wherever and however a
# second builder makes it: in a subshell, under umask 077, the shell commands
# MAKE make its sources in FOLDER (a folder of its own, whose path is another
# length than the first build's), every file in FOLDER gets another time, and
# COMMAND runs in another time zone. None of that stays; the status is not 0
# when MAKE fails, else COMMAND's.
elsewhere() {
  (
    umask 077
    eval "$2" || exit
    find "$1" -exec touch -h -d '2011-11-11 11:11:11' {} + || fail "cannot change the times of the files in $1"
    shift 2
    TZ=Asia/Kolkata "$@"
  )
}

# second_checkout SOURCE_DIR COPY EPOCH COMMAND...: elsewhere's second build
# of the same commit, checked out (checkout_sources) into COPY.
second_checkout() {
  _second_from=$1 _second_copy=$2 _second_epoch=$3
  shift 3
  # shellcheck disable=SC2016 # expanded by elsewhere
  elsewhere "$_second_copy" 'checkout_sources "$_second_from" "$_second_copy" "$_second_epoch"' "$@"
}

# table_rows TABLE FILE: the rows of a table a script writes in a string
# (a comment line "# column..." at the left, then a row a line) into FILE:
# every line that is neither blank nor a comment at the left. A table with
# no row fails.
table_rows() {
  printf '%s\n' "$1" | grep -v '^#' | grep . >"$2" || fail "no row in the table for $2"
}

exe_of() {  # the program NAME in FOLDER, with .exe if it is a Windows one: exe_of FOLDER NAME
  if [ -f "$1/$2.exe" ]; then echo "$1/$2.exe"; else echo "$1/$2"; fi
}

# For scripts that check many things and report every failure, not just the
# first: fail_later records one and goes on; such a script ends with
# exit $status.
# shellcheck disable=SC2034 # read by the scripts that source this file
status=0
# shellcheck disable=SC2034 # likewise
fail_later() {
  echo "FAIL: $*" >&2
  status=1
}

# python_with MODULE...: prints a python3 that imports every MODULE (the one
# on PATH, else Debian's own, which a python3 of another installation on
# PATH hides from Debian's python3-* packages); fails when neither does.
python_with() {
  for _candidate in python3 /usr/bin/python3; do
    if "$_candidate" -c "import $(echo "$@" | sed 's/ /, /g')" 2>/dev/null; then
      echo "$_candidate"
      return 0
    fi
  done
  return 1
}
