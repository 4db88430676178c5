#!/bin/sh
# Boots Debian's own Linux kernel under qemu-system-x86_64 (-cpu max, TCG)
# with the built avx2check as /init of a small initramfs, and checks what
# the tool printed, how it exited, and which register state the kernel
# said it enabled.
#
#   boot.sh BOOT TOOL KERNEL_CACHE READELF
#
# TOOL is avx2check or avx2check-explain; the explaining tool must name
# what each boot removes: nothing on the plain boot, XCR0.AVX under
# clearcpuid=avx, OSXSAVE and both XCR0 components under noxsave, with
# qemu's TCG as the hypervisor, and the cause "os" on the last two.
#
# BOOT is one of
#   plain           the kernel saves SSE and AVX state: true
#   clearcpuid_avx  the kernel leaves AVX state out of XCR0 while the CPUID
#                   instruction still reports AVX: false
#   noxsave         the kernel does not enable XSAVE, OSXSAVE reads clear
#                   and XGETBV would fault: false, and no fault
#   fetch           no boot: the kernel is fetched into KERNEL_CACHE, once
#                   a run before the boots (TOOL is not read)
#
# The kernel is the package linux-image-amd64 depends on, fetched with
# apt-get download and unpacked (never installed) into KERNEL_CACHE, once
# for every boot and every build that shares that folder, and kept there
# under its exact package name and version.
#
# What is pinned: the 6.1 series, Debian 12's kernel (linux-image-6.1.0-N-amd64,
# version 6.1.x), whose messages the checks below read. What cannot be: the
# ABI number N and the stable update x, which follow apt's lists, since the
# archive keeps only its current kernel; the test prints which it booted, and
# checks that the kernel's own banner names that very package version.
#
# Exit status: 0 pass, 1 fail, 77 skipped (no qemu-system-x86_64, no cpio,
# or Debian 12's kernel package cannot be had).
set -u

boot=$1
tool=$2
cache=$3
readelf=$4

# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

case $boot in
  plain) append='' verdict=true ;;
  clearcpuid_avx) append=clearcpuid=avx verdict=false ;;
  noxsave) append=noxsave verdict=false ;;
  fetch) ;;
  *) fail "unknown boot $boot" ;;
esac

require_tools cpio:cpio apt-cache:apt apt-get:apt dpkg-deb:dpkg flock:util-linux qemu-system-x86_64:qemu-system-x86
qemu=$found_tool

# Debian's kernel, fetched once under a lock while other boots wait.
package=$(apt-cache depends linux-image-amd64 2>/dev/null |
  sed -n 's/^ *Depends: \(linux-image-[^ ]*\).*/\1/p' | head -n 1)
[ -n "$package" ] || skip "apt knows no linux-image-amd64 (apt-get update first)"
version=$(apt-cache show --no-all-versions "$package" 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)
[ -n "$version" ] || skip "apt knows no version of $package"
case $package/$version in
  linux-image-6.1.0-*-amd64/6.1.*) ;;
  *) skip "apt offers $package $version, not Debian 12's 6.1 kernel that these boots are written for" ;;
esac
echo "kernel: $package $version"
release=${package#linux-image-}
kernel=$cache/${package}_$version/vmlinuz
mkdir -p "$cache" || fail "cannot make the kernel cache $cache"
(
  flock 9
  [ -s "$kernel" ] && exit 0
  work=$(mktemp -d "$cache/fetch.XXXXXX") && [ -d "$work" ] || {
    echo "cannot make a folder in the kernel cache $cache" >&2
    exit 1
  }
  # Only the kernel image is kept: the package's modules are never needed.
  if (cd "$work" && apt-get download "$package") >"$work/log" 2>&1; then
    dpkg-deb --fsys-tarfile "$work"/*.deb | tar -x -C "$work" ./boot &&
      mkdir -p "$(dirname "$kernel")" &&
      mv "$work"/boot/vmlinuz-* "$kernel.new" && mv "$kernel.new" "$kernel"
    status=$?
  else
    cat "$work/log"
    status=77
  fi
  rm -rf "$work"
  exit $status
) 9>"$cache/lock"
case $? in
  0) ;;
  77) skip "apt-get download $package did not succeed" ;;
  *) fail "could not fetch and unpack $package into $cache" ;;
esac
if [ "$boot" = fetch ]; then
  echo "kernel image: $kernel"
  exit 0
fi

# The initramfs: the tool as /init and, for a dynamic build, its program
# interpreter and every shared library it needs, directly or through
# another, each at its own path. The kernel's built-in initramfs already
# holds /dev/console.
root=$tmp/root
mkdir "$root" || fail "cannot make $root"
cp "$tool" "$root/init" || fail "cannot copy $tool"

is_x86_64_elf() {
  "$readelf" -hW "$1" 2>/dev/null >"$tmp/header" &&
    grep -q 'Class:.*ELF64' "$tmp/header" && grep -q 'Machine:.*X86-64' "$tmp/header"
}
copy_in() {
  { mkdir -p "$root$(dirname "$1")" && cp -L "$1" "$root$1"; } || fail "cannot copy $1 into the initramfs"
  echo "initramfs: $1"
}
needed_of() {
  "$readelf" -dW "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}
# Where the loader would find library $1 that object $2 needs: $2's own
# run path, then the system's library folders, then the interpreter's.
find_library() {
  origin=$(dirname "$2")
  run_path=$("$readelf" -dW "$2" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p' |
    sed "s|\\\$ORIGIN|$origin|g; s|\\\${ORIGIN}|$origin|g" | tr ':' ' ')
  for dir in $run_path /lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu /lib64 /usr/lib64 /lib /usr/lib \
    "$interpreter_dir"; do
    if [ -f "$dir/$1" ] && is_x86_64_elf "$dir/$1"; then
      echo "$dir/$1"
      return 0
    fi
  done
  return 1
}

interpreter=$("$readelf" -lW "$tool" | sed -n 's/.*Requesting program interpreter: \(.*\)]$/\1/p')
if [ -n "$interpreter" ]; then
  copy_in "$interpreter"
  interpreter_dir=$(dirname "$(readlink -f "$interpreter")")
  nl='
'
  todo=$tool  # objects whose libraries are still to be found, one a line
  seen=" $(basename "$interpreter") "  # the interpreter stands for its own name
  while [ -n "$todo" ]; do
    object=${todo%%"$nl"*}
    case $todo in
      *"$nl"*) todo=${todo#*"$nl"} ;;
      *) todo= ;;
    esac
    for name in $(needed_of "$object"); do
      case $seen in *" $name "*) continue ;; esac
      seen="$seen$name "
      library=$(find_library "$name" "$object") || fail "cannot find $name, which $object needs"
      copy_in "$library"
      todo=${todo:+$todo$nl}$library
    done
  done
fi
(cd "$root" && find . | cpio -o -H newc -R 0:0 --quiet) >"$tmp/initramfs" || fail "cpio failed"

# panic=-1 and -no-reboot: when init returns, the kernel panics with init's
# exit code and qemu exits. The time-out only guards against a hung boot: on
# a busy machine a boot may take minutes.
echo "booting: console=ttyS0 panic=-1 $append"
timeout 600 "$qemu" -cpu max -machine accel=tcg -nographic -no-reboot -net none -m 256 \
  -kernel "$kernel" -initrd "$tmp/initramfs" -append "console=ttyS0 panic=-1 $append" \
  </dev/null >"$tmp/console" 2>"$tmp/qemu-err"
status=$?
tr -d '\r' <"$tmp/console" >"$tmp/log"
[ "$status" = 0 ] || {
  cat "$tmp/log" "$tmp/qemu-err" >&2
  fail "qemu-system-x86_64 exited with status $status (124: still running after 600 s)"
}

# The kernel that booted: its banner names its release and Debian version.
banner=$(sed -n 's/.*\] \(Linux version .*\)/\1/p' "$tmp/log" | head -n 1)
echo "booted: ${banner:-no banner}"
case $banner in
  "Linux version $release "*" Debian $version "*) ;;
  *) fail "the kernel's banner does not name $release and Debian $version" ;;
esac

# What the kernel said about the register state it enabled.
grep 'x86/fpu: ' "$tmp/log" | sed 's/^\[ *[0-9.]*\] //'
xstate=$(sed -n 's/.*x86\/fpu: Enabled xstate features \(0x[0-9a-f]*\),.*/\1/p' "$tmp/log")
case $boot in
  plain)
    [ -n "$xstate" ] || fail "the kernel did not say which xstate features it enabled"
    [ $((xstate & 0x6)) = 6 ] || fail "the kernel left SSE or AVX state out of XCR0 ($xstate)"
    ;;
  clearcpuid_avx)
    [ -n "$xstate" ] || fail "the kernel did not say which xstate features it enabled"
    [ $((xstate & 0x6)) = 2 ] || fail "the kernel did not leave out AVX state alone ($xstate)"
    ;;
  noxsave)
    [ -z "$xstate" ] || fail "the kernel enabled XSAVE features ($xstate) despite noxsave"
    grep -q 'x86/fpu: x87 FPU will use FXSAVE' "$tmp/log" || fail "the kernel did not fall back to FXSAVE"
    ;;
esac

# Everything printed after the kernel started /init that is not a kernel
# message (those begin with a time stamp) came from the tool. The kernel
# writes its messages to the console at any moment, so one may fall inside
# the tool's line: the text before it is the tool's, and the line end after
# it, on a line of its own, too. Put back together, the tool's text must be
# its one line; a line the tool did not end shows as text with no line end.
grep -q 'Run /init as init process' "$tmp/log" || {
  cat "$tmp/log" >&2
  fail "the kernel never ran /init"
}
awk '
  /Run \/init as init process/ { started = 1; next }
  !started { next }
  {
    text = $0
    if (sub(/\[ *[0-9]+\.[0-9]+\] .*/, "", text)) printf "%s", text
    else print text
  }
  /Kernel panic - not syncing/ { exit }
' "$tmp/log" >"$tmp/printed"
echo "printed by /init:"
sed 's/^/  /' "$tmp/printed"
tail -c 1 "$tmp/printed" | grep -q . && echo "  (no line end)"

exit_line=$(grep -m 1 'Kernel panic - not syncing: Attempted to kill init!' "$tmp/log" | sed 's/.*\] Kernel panic/Kernel panic/')
[ -n "$exit_line" ] || {
  cat "$tmp/log" >&2
  fail "no report of init's exit from the kernel"
}
echo "$exit_line"
code=$(echo "$exit_line" | sed -n 's/.*exitcode=\(0x[0-9a-f]*\).*/\1/p')
[ -n "$code" ] || fail "no exit code in '$exit_line'"
if [ $((code & 0x7f)) != 0 ]; then
  fail "the tool was killed by signal $((code & 0x7f))"
fi
[ $(((code >> 8) & 0xff)) = 0 ] || fail "the tool exited with status $(((code >> 8) & 0xff))"

case $(basename "$tool") in
  avx2check-explain*)
    # qemu's "max" model under TCG: AMD's vendor string, qemu's own brand,
    # every x86-64-v3 feature and no AVX-512. What the kernel leaves out is
    # the OS's doing: the cause is "os", and the level falls to x86-64-v2.
    case $boot in
      plain) missing='' level=x86-64-v3 cause=null ;;
      clearcpuid_avx) missing='"XCR0.AVX"' level=x86-64-v2 cause='"os"' ;;
      noxsave) missing='"OSXSAVE","XCR0.SSE","XCR0.AVX"' level=x86-64-v2 cause='"os"' ;;
    esac
    printf '{"avx2_compatible":%s,"missing":[%s],"hypervisor":"TCGTCGTCGTCG","level":"%s",%s,"cause":%s}\n' \
      "$verdict" "$missing" "$level" '"vendor":"AuthenticAMD","brand":"QEMU TCG CPU version 2.5+"' "$cause" \
      >"$tmp/expected"
    ;;
  *) printf '{"avx2_compatible":%s}\n' "$verdict" >"$tmp/expected" ;;
esac
cmp -s "$tmp/printed" "$tmp/expected" || fail "expected exactly the line $(cat "$tmp/expected")"
echo "verdict: $verdict, as expected"
exit 0
