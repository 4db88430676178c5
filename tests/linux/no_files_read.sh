#!/bin/sh
# Runs the built Linux avx2check under strace, following any child, and
# checks that it opens, looks at and reads no file: no call of strace's file
# class at all (every call that takes a path: open, openat, stat,
# newfstatat, statx, access, readlink, execve and the rest), and no read,
# readv or pread64. Standard input is a pipe with bytes in it, which must
# stay unread.
#
# Let through, each listed: strace's own start of the tool (its execve); in
# a glibc build, the start-up's one readlink of /proc/self/exe, where it
# finds the executable's folder. A dynamically linked build starts in the
# loader, which looks for /etc/ld.so.preload, opens /etc/ld.so.cache and the
# libraries the executable names (NEEDED, found under any folder), and
# stats and reads what it opened, before the tool's own code runs. For such
# a build those calls alone are let through: the access of ld.so.preload
# read-only, an open of one of those files read-only, and fstat (newfstatat
# with an empty path) and reads of what it returned. A static build (no
# program interpreter) is let through nothing else.
#
# The Windows build is not traced: under Wine, Wine itself reads its prefix
# and DLLs at every start. compile.c_library_calls (c_library_calls.sh)
# shows the rest in the objects, on every toolchain.
#
#   no_files_read.sh READELF EXE
# Exits 77 when strace is missing.
set -u
readelf=$1
exe=$2
tool=$exe
helpers='verdict'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools strace:strace

loader_files=
if "$readelf" -lW "$exe" | grep -q 'INTERP'; then
  loader_files="/etc/ld.so.cache $("$readelf" -dW "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
  echo "dynamically linked: the loader may open and read $loader_files"
fi

echo 'bytes that are not the tool'"'"'s to read' >"$tmp/input"
calls=%file,readlink,access,read,readv,pread64
strace -f -q -o "$tmp/trace" -e trace=$calls "$exe" <"$tmp/input" >"$tmp/out" 2>"$tmp/err" ||
  fail "avx2check under strace did not exit 0"
if [ -s "$tmp/err" ]; then
  cat "$tmp/err" >&2
  fail "avx2check or strace wrote to standard error"
fi
read_verdict "$tmp/out"
# The trace ends with the process's exit, which shows it was traced.
grep -q '^[0-9]* *+++ exited with 0 +++$' "$tmp/trace" || fail "strace did not trace avx2check to its exit"
echo "$calls calls:"
grep -v '^[0-9]* *\(+++\|---\) ' "$tmp/trace" >"$tmp/calls"
sed 's/^/  /' "$tmp/calls"

# Each line: PID CALL(ARGUMENTS) = RESULT. The loader's own calls are taken
# out; whatever is left is a call the tool made.
awk -v files="$loader_files" -v exe="$exe" '
  BEGIN { n = split(files, list, " "); for (i = 1; i <= n; i++) allowed[list[i]] = 1 }
  { line = $0; sub(/^[0-9]+ +/, "", line) }
  NR == 1 && index(line, "execve(\"" exe "\", ") == 1 { next }
  line ~ /^readlink\("\/proc\/self\/exe", / && !self_exe++ { next }
  files != "" && line ~ /^access\("\/etc\/ld\.so\.preload", R_OK\) = / { next }
  line ~ /^(open|openat)\(/ && line ~ /O_RDONLY/ && line !~ /O_(WRONLY|RDWR|CREAT)/ {
    path = line; sub(/^[^"]*"/, "", path); sub(/".*/, "", path)
    name = path; sub(/.*\//, "", name)
    if (path in allowed || name in allowed) {
      result = line; sub(/.*= /, "", result); sub(/ .*/, "", result)
      if (result ~ /^[0-9]+$/) from_loader[result] = 1
      next
    }
  }
  line ~ /^(read|pread64)\(/ || line ~ /^newfstatat\([0-9]+, "", .*AT_EMPTY_PATH\)/ {
    fd = line; sub(/^[a-z0-9]+\(/, "", fd); sub(/,.*/, "", fd); if (fd in from_loader) next
  }
  { print "  " line }' "$tmp/calls" >"$tmp/tool_calls"
if [ -s "$tmp/tool_calls" ]; then
  cat "$tmp/tool_calls" >&2
  fail "avx2check opened, looked at or read files"
fi
echo "none made by the tool"
