#!/bin/sh
# Times one puppet apply of examples/puppet/myapp on a host simulated on this
# machine, as fleet.puppet simulates it (its own copy of the module and its
# own Puppet folders), with the tool itself as the module's fact and under
# qemu-x86_64 -cpu Haswell, once the build is in place (the run of every day
# after the first); and examples/census/avx2check-census against the tool
# alone. Needs puppet, hyperfine and qemu-x86_64 (Debian: puppet, hyperfine,
# qemu-user): without them it says which is missing and exits 77. It starts
# as the tests do (tests/lib/sh/prelude.sh) and simulates its host with
# their helpers: the tool under qemu (qemu_model.sh), the builds of myapp
# (stand_in.sh).
#
#   sh bench/puppet_census.sh TOOL [RUNS]
#
# RUNS: hyperfine's runs of each command (default 10 for Puppet; the census
# and the tool get 50 times as many).
set -eu
tool=$(realpath "$1")
runs=${2:-10}
helpers='qemu_model stand_in'
# shellcheck source=SCRIPTDIR/../tests/lib/sh/prelude.sh
. "$(dirname "$0")/../tests/lib/sh/prelude.sh"
require_tools puppet:puppet hyperfine:hyperfine
here=$(cd "$(dirname "$0")/.." && pwd)

echo "machine: $(grep -m 1 '^model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) logical CPUs, Linux $(uname -r)"
echo "puppet $(puppet --version 2>/dev/null), $(hyperfine --version)"

# host NAME [MODEL]: a host in $tmp/NAME whose fact runs the tool, on this
# machine's processor or on qemu's MODEL; prints its puppet apply command.
host() {
  dir=$tmp/$1
  mkdir -p "$dir/modules" "$dir/host"
  cp -R "$here/examples/puppet/." "$dir/modules"
  mkdir -p "$dir/modules/myapp/facts.d" "$dir/modules/myapp/files"
  fact=$dir/modules/myapp/facts.d/avx2check
  if [ -n "${2:-}" ]; then
    model_wrapper "$fact" "$2" "$tool"
  else
    printf "#!/bin/sh\nexec '%s'\n" "$tool" >"$fact" && chmod 0755 "$fact"
  fi
  myapp_builds "$dir/modules/myapp/files"
  for setting in confdir vardir codedir logdir rundir publicdir ssldir; do
    printf ' --%s %s' "$setting" "$dir/puppet/$setting"
  done | sed "s|^|puppet apply --modulepath $dir/modules|; s|\$| -e \"class { 'myapp': dest => '$dir/host/bin/myapp' }\"|"
}
native=$(host native)
haswell=$(host haswell Haswell)
sh -c "$native" >/dev/null 2>&1
sh -c "$haswell" >/dev/null 2>&1
hyperfine -N --warmup 1 --runs "$runs" --export-json "$tmp/puppet.json" -n "puppet apply, the tool as the fact" \
  "$native" -n "puppet apply, the tool under qemu -cpu Haswell" "$haswell" >/dev/null 2>&1
mkdir "$tmp/textfiles" "$tmp/features"
census="$here/examples/census/avx2check-census --tool $tool --textfile-dir $tmp/textfiles --feature-dir $tmp/features"
hyperfine -N --warmup 20 --runs "$((runs * 50))" --export-json "$tmp/census.json" -n "the tool alone" "$tool" \
  -n "the census" "$census" >/dev/null 2>&1
python3 - "$tmp/puppet.json" "$tmp/census.json" <<'PYTHON'
import json
import sys

for path in sys.argv[1:]:
    results = json.load(open(path))["results"]
    for r in results:
        print(f"{r['command']}: mean {r['mean'] * 1000:.1f} ms, median {r['median'] * 1000:.1f} ms"
              f" ± {r['stddev'] * 1000:.1f} ms over {len(r['times'])} runs")
tool, census = json.load(open(sys.argv[2]))["results"]
print(f"the census against the tool alone: {census['median'] / tool['median']:.1f} times (medians)")
PYTHON
