#!/bin/sh
# Checks what the running tool's RELRO really is: runs it under gdb, stops
# it at its exit_group system call, finds the pages its PT_GNU_RELRO segment
# covers in the process's own mappings (the segment's range from the ELF
# header, moved by the load base), and compares their permissions with what
# the build promises. The header alone says nothing about this: RELRO is
# applied, or not, by the start-up code of the C library.
#
#   relro_at_run_time.sh READELF EXE read-only|writable
#
# read-only: the start-up made the pages read-only (glibc, static or dynamic).
# writable: they stay writable while the tool runs (musl's static start-up
# never applies PT_GNU_RELRO).
#
# Exit status: 0 pass, 1 fail, 77 skipped (no gdb, or gdb may not trace).
set -u
readelf=$1
exe=$2
expected=$3
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

case $expected in
  read-only | writable) ;;
  *) fail "unknown expectation $expected" ;;
esac
require_tools gdb:gdb

# The segment's range, and where the image's first LOAD segment begins.
"$readelf" -lW "$exe" >"$tmp/segments" || fail "$readelf cannot read $exe"
relro=$(awk '$1 == "GNU_RELRO" { print $3, $6; exit }' "$tmp/segments")
[ -n "$relro" ] || fail "no PT_GNU_RELRO segment in $exe"
first_load=$(awk '$1 == "LOAD" { print $3; exit }' "$tmp/segments")
[ -n "$first_load" ] || fail "no LOAD segment in $exe"

# The process's mappings at its exit, when every start-up step is long done.
gdb -batch -nx -ex 'set startup-with-shell off' -ex 'set disable-randomization off' \
  -ex 'catch syscall exit_group' -ex run -ex 'info proc mappings' -ex kill \
  --args "$exe" </dev/null >"$tmp/gdb" 2>&1
grep -q 'Catchpoint 1 (call to syscall exit_group)' "$tmp/gdb" || {
  cat "$tmp/gdb" >&2
  grep -qi 'ptrace: Operation not permitted' "$tmp/gdb" && skip "gdb may not trace processes here"
  fail "gdb did not stop the tool at its exit"
}
grep -q '^ *Start Addr  *End Addr  *Size  *Offset  *Perms  *objfile' "$tmp/gdb" || {
  cat "$tmp/gdb" >&2
  fail "gdb's info proc mappings shows no permissions (gdb 12 or later does)"
}
# The executable's own mappings: start, end, offset and permissions.
path=$(readlink -f "$exe")
awk -v path="$path" '/^ *0x[0-9a-f]+ +0x[0-9a-f]+ +0x[0-9a-f]+ +0x[0-9a-f]+ +[-r][-w][-x][ps] / {
    line = $0; sub(/^ *[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +/, "", line)
    if (line == path) print $1, $2, $4, $5 }' "$tmp/gdb" >"$tmp/mappings"
[ -s "$tmp/mappings" ] || {
  cat "$tmp/gdb" >&2
  fail "no mapping of $path in the process"
}
echo "mappings of $path at exit:"
sed 's/^/  /' "$tmp/mappings"

# The load base: where the mapping at file offset 0 begins, less the first
# LOAD segment's address (0 in a PIE), both to the page.
page=$(getconf PAGESIZE)
lowest=$(awk '$3 == "0x0" { print $1; exit }' "$tmp/mappings")
[ -n "$lowest" ] || fail "no mapping of $path from its first byte"
base=$((lowest - (first_load & -page)))
set -- $relro
# The start-up protects the pages from the segment's first to the one its
# end falls in, which the linker makes a page boundary.
start=$(((base + $1) & -page))
end=$(((base + $1 + $2) & -page))
[ "$start" -lt "$end" ] || fail "the PT_GNU_RELRO segment ($relro) covers no whole page"
printf 'PT_GNU_RELRO: %s, size %s; its pages at run time: 0x%x-0x%x\n' "$1" "$2" "$start" "$end"

covered=0
seen=
while read -r from to _ perms; do
  from=$((from)) to=$((to))
  [ "$to" -le "$start" ] || [ "$from" -ge "$end" ] && continue
  low=$from high=$to
  [ "$low" -lt "$start" ] && low=$start
  [ "$high" -gt "$end" ] && high=$end
  covered=$((covered + high - low))
  case " $seen " in *" $perms "*) ;; *) seen="${seen:+$seen }$perms" ;; esac
done <"$tmp/mappings"
[ "$covered" = $((end - start)) ] || fail "the process maps only $covered of the $((end - start)) RELRO bytes"
case $seen in
  r--p) state=read-only ;;
  rw-p) state=writable ;;
  *) state="mixed ($seen)" ;;
esac
echo "RELRO pages at exit: $seen, $state; expected $expected"
[ "$state" = "$expected" ] || fail "the RELRO pages are $state at run time, not $expected"
exit 0
