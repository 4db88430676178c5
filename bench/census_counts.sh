#!/bin/sh
# Times examples/census/avx2check-census-counts on fleets of N hosts made
# here: each host's file one that examples/census/avx2check-census wrote,
# with stand-ins for the tool and avx2check-explain, in the mix below (a
# hundred hosts: 60 true at x86-64-v3 and 10 at x86-64-v4; false: 20 under
# a hypervisor lacking AVX2, 1 for the OS, 5 old processors, 1 with no
# avx2check-explain; 1 whose tool failed, 1 with no tool, 1 with no census
# at all). Each fleet is counted as collected (the census's files) and as
# scraped (each file inside a node_exporter's /metrics of 300 other
# lines). The counts must be the mix's; the time per host at the largest
# fleet must stay within 1.3 times that at the next, and 10,000 hosts
# take at most 5 s. Prints the wall time, the CPU seconds per host, the
# peak memory and the bytes per host; exits non-zero when a count is wrong
# or a target is missed. Needs GNU time (Debian: time): without it it
# says so and exits 77. It starts as the tests do
# (tests/lib/sh/prelude.sh): their scratch folder, their check of tools.
#
#   sh bench/census_counts.sh [--hosts N,N...] [--scale-targets FACTOR]
#
# --hosts: the fleets, each a multiple of 100 (default 100,1000,10000).
# --scale-targets: multiplies each target's bound by FACTOR (default 1).
set -eu
hosts=100,1000,10000 scale=1
while [ $# -gt 0 ]; do
  case $1 in
    --hosts) hosts=$2 && shift 2 ;;
    --scale-targets) scale=$2 && shift 2 ;;
    *) echo "usage: sh bench/census_counts.sh [--hosts N,N...] [--scale-targets FACTOR]" >&2 && exit 2 ;;
  esac
done
# shellcheck source=SCRIPTDIR/../tests/lib/sh/prelude.sh
. "$(dirname "$0")/../tests/lib/sh/prelude.sh"
require_tools /usr/bin/time:time
here=$(cd "$(dirname "$0")/.." && pwd)
census=$here/examples/census/avx2check-census
counts=$here/examples/census/avx2check-census-counts

echo "machine: $(grep -m 1 '^model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) logical CPUs, Linux $(uname -r), load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "the counts on $(readlink -f "$(command -v awk)"), each fleet counted 3 times, the fastest kept"

# The kinds of host: a file the census wrote for each, from stand-ins.
kinds=$tmp/kinds
mkdir -p "$kinds" "$tmp/tools"
stand_in() {  # stand_in NAME LINE: a program that prints LINE
  printf '#!/bin/sh\nprintf "%%s\\n" %s\n' "'$2'" >"$tmp/tools/$1" && chmod 0755 "$tmp/tools/$1"
}
stand_in true '{"avx2_compatible":true}'
stand_in false '{"avx2_compatible":false}'
printf '#!/bin/sh\nexit 1\n' >"$tmp/tools/fails" && chmod 0755 "$tmp/tools/fails"
old='"missing":["AVX","AVX2","BMI1","BMI2","F16C","FMA","LZCNT","MOVBE","XSAVE","OSXSAVE","XCR0.SSE","XCR0.AVX"]'
stand_in v3 '{"avx2_compatible":true,"missing":[],"hypervisor":null,"level":"x86-64-v3","vendor":"GenuineIntel","brand":"Intel(R) Xeon(R) Gold 6338 CPU @ 2.00GHz","cause":null}'
stand_in v4 '{"avx2_compatible":true,"missing":[],"hypervisor":"KVMKVMKVM","level":"x86-64-v4","vendor":"AuthenticAMD","brand":"AMD EPYC 9654 96-Core Processor","cause":null}'
stand_in kvm64 '{"avx2_compatible":false,"missing":["AVX2"],"hypervisor":"KVMKVMKVM","level":"x86-64-v2","vendor":"GenuineIntel","brand":"Common KVM processor","cause":"hypervisor"}'
stand_in noxsave '{"avx2_compatible":false,"missing":["XCR0.AVX"],"hypervisor":null,"level":"x86-64-v2","vendor":"GenuineIntel","brand":"Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz","cause":"os"}'
stand_in nehalem '{"avx2_compatible":false,'"$old"',"hypervisor":null,"level":"x86-64-v2","vendor":"GenuineIntel","brand":"Intel(R) Xeon(R) CPU X5570 @ 2.93GHz","cause":"processor"}'
kind() {  # kind NAME TOOL EXPLAIN: the census's file for that tool and avx2check-explain
  mkdir "$tmp/run"
  "$census" --tool "$tmp/tools/$2" --explain "$tmp/tools/$3" --textfile-dir "$tmp/run" --feature-dir '' 2>/dev/null || true
  mv "$tmp/run/avx2check.prom" "$kinds/$1"
  rmdir "$tmp/run"
}
kind v3 true v3
kind v4 true v4
kind kvm64 false kvm64
kind noxsave false noxsave
kind nehalem false nehalem
kind unexplained false missing
kind fails fails missing
kind no_tool missing missing
: >"$kinds/no_census"
# A node_exporter's other lines, as a scrape holds them around the census's.
awk 'BEGIN {
  for (i = 0; i < 100; i++)
    printf "# HELP node_cpu_seconds_total Seconds the CPUs spent in each mode.\n# TYPE node_cpu_seconds_total counter\nnode_cpu_seconds_total{cpu=\"%d\",mode=\"idle\"} %d.%02d\n", i, 100000 + i * 37, i
}' >"$tmp/other_lines"

# The mix of a hundred hosts, and the counts it gives for N.
mix='v3 60
v4 10
kvm64 20
noxsave 1
nehalem 5
unexplained 1
fails 1
no_tool 1
no_census 1'
expected() {  # the counts of N hosts, by the mix
  m=$(($1 / 100))
  if [ "$m" = 1 ]; then one=host; else one=hosts; fi
  cat <<COUNTS
hosts: $1
answered true: $((70 * m)) hosts
answered false: $((27 * m)) hosts: AVX: $((5 * m)), AVX2: $((25 * m)), BMI1: $((5 * m)), BMI2: $((5 * m)), F16C: $((5 * m)), FMA: $((5 * m)), LZCNT: $((5 * m)), MOVBE: $((5 * m)), OSXSAVE: $((5 * m)), XCR0.AVX: $((6 * m)), XCR0.SSE: $((5 * m)), XSAVE: $((5 * m)), unknown: $((1 * m))
could not answer: $((2 * m)) hosts: exit status 1: $((1 * m)), no tool: $((1 * m))
no census: $((1 * m)) $one
by level: x86-64-v2: $((26 * m)), x86-64-v3: $((60 * m)), x86-64-v4: $((10 * m)), unknown: $((1 * m))
by cause: hypervisor: $((20 * m)), os: $((1 * m)), processor: $((5 * m)), unknown: $((1 * m))
COUNTS
}

# fleet N HOW: N hosts' files in $tmp/fleet, collected or scraped.
fleet() {
  rm -rf "$tmp/fleet" && mkdir "$tmp/fleet"
  printf '%s\n' "$mix" | awk -v n="$1" -v how="$2" -v kinds="$kinds" -v other="$tmp/other_lines" -v out="$tmp/fleet" '
    function slurp(file,   line, text) { text = ""; while ((getline line < file) > 0) text = text line "\n"; close(file); return text }
    { for (i = 0; i < $2; i++) kind[++slots] = $1; text[$1] = slurp(kinds "/" $1) }
    END {
      around = how == "scraped" ? slurp(other) : ""
      for (h = 1; h <= n; h++) {
        file = sprintf("%s/host%05d.prom", out, h)
        printf "%s%s", around, text[kind[(h - 1) % slots + 1]] > file
        close(file)
      }
    }'
}

printf '\n| hosts  | gathered  | wall     | CPU s/host | us/host (wall) | peak RSS  | bytes/host |\n'
printf '|-------:|-----------|---------:|-----------:|---------------:|----------:|-----------:|\n'
wrong=0
: >"$tmp/per_host"
for n in $(echo "$hosts" | tr ',' ' '); do
  for how in collected scraped; do
    fleet "$n" "$how"
    bytes=$(($(cat "$tmp/fleet"/* | wc -c) / n))
    best=''
    for _ in 1 2 3; do
      start=$(date +%s%N)
      /usr/bin/time -f '%U %S %M' -o "$tmp/time" "$counts" "$tmp/fleet" >"$tmp/counts"
      end=$(date +%s%N)
      wall=$(((end - start) / 1000))
      if [ -z "$best" ] || [ "$wall" -lt "$best" ]; then best=$wall && cp "$tmp/time" "$tmp/best_time"; fi
    done
    if ! expected "$n" | cmp -s - "$tmp/counts"; then
      echo "the counts of $n hosts, $how, are not the mix's:" >&2
      diff "$tmp/counts" - <<EXPECTED >&2 || true
$(expected "$n")
EXPECTED
      wrong=1
    fi
    read -r user sys rss <"$tmp/best_time"
    awk -v n="$n" -v how="$how" -v wall="$best" -v user="$user" -v sys="$sys" -v rss="$rss" -v bytes="$bytes" 'BEGIN {
      printf "| %6d | %-9s | %6.2f s | %10.6f | %14.1f | %6d KiB | %10d |\n", n, how, wall / 1e6, (user + sys) / n, wall / n, rss, bytes
    }'
    echo "$n $how $best" >>"$tmp/per_host"
  done
done
[ "$wrong" = 0 ] || { echo "counts: NOT the mix's" && exit 1; }
cp "$tmp/counts" "$tmp/last_counts"
echo
echo "the counts of the largest fleet, scraped:"
cat "$tmp/last_counts"
echo
echo "targets:"
awk -v scale="$scale" '
  { wall[$2, $1] = $3; if (!($1 in seen)) { seen[$1] = 1; sizes[++n] = $1 } }
  END {
    small = sizes[n > 1 ? n - 1 : 1]; large = sizes[n]; missed = 0
    for (i = 1; i <= 2; i++) {
      how = i == 1 ? "collected" : "scraped"
      ratio = (wall[how, large] / large) / (wall[how, small] / small)
      bound = 1.3 * scale
      printf "  wall per host at %d hosts / at %d hosts, %s = %.3f, at most %.3f: %s\n", large, small, how, ratio, bound, ratio <= bound ? "met" : "NOT met"
      if (ratio > bound) missed = 1
      if ((how, 10000) in wall) {
        secs = wall[how, 10000] / 1e6; bound = 5 * scale
        printf "  wall at 10000 hosts, %s = %.2f s, at most %.2f s: %s\n", how, secs, bound, secs <= bound ? "met" : "NOT met"
        if (secs > bound) missed = 1
      }
    }
    exit missed
  }' "$tmp/per_host"
