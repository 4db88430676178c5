#!/bin/sh
# Runs the built Linux avx2check under strace, following any child, and
# checks that it opens and reads nothing: no open, openat, openat2, read,
# readv or pread64 call at all. Standard input is a pipe with bytes in it,
# which must stay unread.
#
# A dynamically linked build starts in the loader, which opens
# /etc/ld.so.cache and the libraries the executable names (NEEDED, found
# under any folder) and reads their headers before the tool's own code runs.
# For such a build those calls alone are let through: an open of one of
# those files, read-only, and reads of what it returned. A static build (no
# program interpreter) is let through nothing.
#
#   no_files_read.sh READELF EXE
# Exits 77 when strace is missing.
set -u
readelf=$1
exe=$2
bin=$exe
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
# shellcheck source=SCRIPTDIR/../lib/verdict.sh
. "$(dirname "$0")/../lib/verdict.sh"
command -v strace >/dev/null || skip "strace is not installed (Debian: strace)"

loader_files=
if "$readelf" -lW "$exe" | grep -q 'INTERP'; then
  loader_files="/etc/ld.so.cache $("$readelf" -dW "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
  echo "dynamically linked: the loader may open and read $loader_files"
fi

echo 'bytes that are not the tool'"'"'s to read' >"$tmp/input"
calls=open,openat,openat2,read,readv,pread64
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
awk -v files="$loader_files" '
  BEGIN { n = split(files, list, " "); for (i = 1; i <= n; i++) allowed[list[i]] = 1 }
  { line = $0; sub(/^[0-9]+ +/, "", line) }
  line ~ /^(open|openat)\(/ && line ~ /O_RDONLY/ && line !~ /O_(WRONLY|RDWR|CREAT)/ {
    path = line; sub(/^[^"]*"/, "", path); sub(/".*/, "", path)
    name = path; sub(/.*\//, "", name)
    if (path in allowed || name in allowed) {
      result = line; sub(/.*= /, "", result); sub(/ .*/, "", result)
      if (result ~ /^[0-9]+$/) from_loader[result] = 1
      next
    }
  }
  line ~ /^(read|pread64)\(/ { fd = line; sub(/^[a-z0-9]+\(/, "", fd); sub(/,.*/, "", fd); if (fd in from_loader) next }
  { print "  " line }' "$tmp/calls" >"$tmp/tool_calls"
if [ -s "$tmp/tool_calls" ]; then
  cat "$tmp/tool_calls" >&2
  fail "avx2check opened or read files"
fi
echo "none made by the tool"
