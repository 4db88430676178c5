#!/bin/sh
# Checks that the code avx2check ships (the probe and the tool's entry point)
# is plain x86-64 whatever CXXFLAGS ask for, so that it runs, and answers
# false, on processors without AVX.
#
#   baseline_code.sh SOURCE_DIR OBJDUMP CXX SCAN -- CMAKE_ARGS...
#
# SCAN is "executable" where the whole executable must be plain x86-64 (Windows,
# musl) or "objects" where only our own objects can be (static glibc).
#
# A scratch build is made with CXXFLAGS for a Haswell and every extension flag
# that CXX takes, and every compile command in it is written down as it ran.
# 1. Each shipped source's own command, run again with -dM -E, defines no
#    extension macro beyond SSE2: none of those that a Haswell and those flags
#    add to the macros of plain x86-64, which name every extension the
#    compiler may use.
# 2. The build holds no VEX or EVEX instruction, in our own objects (a static
#    glibc tool also carries the C library's AVX2 routines, chosen at run time)
#    or anywhere in a Windows or musl executable; and under qemu-x86_64 -cpu
#    Nehalem, which has no AVX, the Linux tool still answers false (skipped
#    without qemu-user).
set -eu
src=$1
objdump=$2
cxx=$3
scan=$4
shift 4
[ "${1:-}" = -- ] && shift
here=$(dirname "$0")
helpers='vex_lines verdict qemu_model'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

# The macros of an empty translation unit, sorted: macros FLAGS...
macros() {
  "$cxx" "$@" -dM -E -x c++ - </dev/null 2>"$tmp/cxx.err" | sort
}
names() {
  sed -n 's/^#define \([A-Za-z0-9_]*\).*/\1/p' | sort -u
}
plain=$(macros -march=x86-64 -mtune=generic)
[ -n "$plain" ] || {
  cat "$tmp/cxx.err" >&2
  fail "$cxx cannot preprocess for plain x86-64"
}
# Extension flags that distributions and x86-64-v3/v4 builds set, and those
# of every extension the compiler may use on its own, as far as CXX knows them.
explicit=
for flag in -mavx2 -mavx512f -mavx512bw -mavx512vl -mavxvnni -mfma -mf16c -mbmi -mbmi2 -mlzcnt \
  -mpopcnt -mabm -mmovbe -mcx16 -msahf -mxsave -mxsaveopt -msse4a -mtbm -mfma4 -mxop -mprfchw \
  -maes -mpclmul -msha -mgfni -mvaes -mvpclmulqdq -madx -mrdrnd -mrdseed -mfsgsbase -mcrc32; do
  if "$cxx" "$flag" -E -x c++ - </dev/null >/dev/null 2>&1; then
    explicit="$explicit $flag"
  fi
done
haswell="-march=haswell$explicit"
# What those flags add to plain x86-64, and the extensions beyond SSE2 by
# name whatever this compiler calls them: no shipped compile may define any.
echo "$plain" | names >"$tmp/plain.names"
# shellcheck disable=SC2086
macros $haswell | names >"$tmp/haswell.names"
{
  comm -13 "$tmp/plain.names" "$tmp/haswell.names"
  for name in SSE3 SSSE3 SSE4_1 SSE4_2 SSE4A AVX AVX2 AVX512F BMI BMI2 FMA FMA4 F16C LZCNT MOVBE \
    POPCNT XSAVE; do
    echo "__${name}__"
  done
} | sort -u >"$tmp/extensions"

mkdir "$tmp/records"
launcher="sh;$(cd "$here" && pwd)/record_compile.sh;$tmp/records"
CXXFLAGS="-O2 $haswell" sh "$here/../lib/bin/build_tool.sh" "$src" "$tmp/build" "$@" \
  "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher"

# 1. The macros of each shipped source's compile command, run again with
# -dM -E in place of its output options.
rerun_macros() {  # rerun_macros RECORD
  exec 3<"$1"
  read -r _ <&3
  read -r dir <&3
  set --
  drop=
  while IFS= read -r arg <&3; do
    if [ -n "$drop" ]; then
      drop=
      continue
    fi
    case $arg in
      -o | -MF | -MT | -MQ) drop=yes ;;
      -c | -MD | -MMD) ;;
      *) set -- "$@" "$arg" ;;
    esac
  done
  exec 3<&-
  (cd "$dir" && "$@" -dM -E 2>"$tmp/cxx.err")
}
{
  find "$src/probe/src" -name '*.cpp' | sort
  echo "$src/app/main.cpp"
} >"$tmp/shipped"
while IFS= read -r source; do
  source=$(realpath "$source")
  record=$(grep -lFx "$source" "$tmp/records"/compile.* 2>/dev/null | head -n 1) || true
  [ -n "$record" ] || {
    fail_later "no compile of $source was recorded in the scratch build"
    continue
  }
  rerun_macros "$record" >"$tmp/macros" || true
  names <"$tmp/macros" >"$tmp/source.names"
  [ -s "$tmp/source.names" ] || {
    cat "$tmp/cxx.err" >&2
    fail_later "the compile command of $source, run again with -dM -E, gave no macros"
    continue
  }
  found=$(grep -Fx -f "$tmp/extensions" "$tmp/source.names" || true)
  # shellcheck disable=SC2086
  [ -z "$found" ] || fail_later "$source is compiled with extensions beyond SSE2:" $found
done <"$tmp/shipped"
echo "compile commands checked for $(wc -l <"$tmp/extensions") extension macros:" \
  "$(sed 's|.*/||' "$tmp/shipped" | tr '\n' ' ')"

# 2. The code built for a Haswell.
if [ "$scan" = executable ]; then
  scanned=$(find "$tmp/build" -maxdepth 1 -type f \( -name avx2check -o -name avx2check.exe \))
else
  scanned=$(find "$tmp/build" \( -path '*/avx2check_probe.dir/*' -o -path '*/avx2check.dir/*' \) \
    -name '*.o' | sort)
fi
[ -n "$scanned" ] || {
  fail "nothing to scan in the scratch build"
}
# shellcheck disable=SC2086
vex_lines $scanned >"$tmp/vex"
echo "scanned for VEX and EVEX instructions:" "$(for f in $scanned; do basename "$f"; done | tr '\n' ' ')"
if [ -s "$tmp/vex" ]; then
  head -n 20 "$tmp/vex" >&2
  fail_later "$(wc -l <"$tmp/vex") VEX or EVEX instructions in code built for plain x86-64"
fi
[ "$status" = 0 ] || exit 1

[ -f "$tmp/build/avx2check.exe" ] && exit 0
tool=$tmp/build/avx2check
model_verdict Nehalem
[ "$verdict" = false ] || fail "the build for plain x86-64 says $verdict on Nehalem, which has no AVX"
echo "the build for plain x86-64 says false on Nehalem"
