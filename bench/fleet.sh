#!/bin/sh
# Times examples/ansible/playbook.yml on fleets of 10, 50 and 200 hosts
# simulated on this machine, as the fleet tests simulate them (hosts on the
# local connection, each with its own folders; in turn the tool run on this
# machine and under qemu-x86_64 -cpu Haswell and -cpu Nehalem), and the cost
# that the tool as a local fact adds to Ansible's fact gathering: the setup
# module on 10 hosts, all facts, with the tool as a fact and without it, in
# turns.
# Needs ansible-playbook and qemu-x86_64 (Debian: ansible-core, qemu-user).
#
#   sh bench/fleet.sh TOOL [FORKS] [ROUNDS]
#
# FORKS: Ansible's forks for every run (default 10). ROUNDS: runs of each
# fact gathering (default 10).
set -eu
tool=$(realpath "$1")
forks=${2:-10}
rounds=${3:-10}
here=$(cd "$(dirname "$0")/.." && pwd)
playbook=$here/examples/ansible/playbook.yml
qemu=$(command -v qemu-x86_64)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# shellcheck source=SCRIPTDIR/../tests/lib/sh/ansible.sh
. "$here/tests/lib/sh/ansible.sh"
isolate_ansible "$tmp/ansible"
export ANSIBLE_FORKS="$forks"

mkdir -p "$tmp/builds" "$tmp/tools"
printf '#!/bin/sh\necho v3\n' >"$tmp/builds/myapp-x86-64-v3"
printf '#!/bin/sh\necho baseline\n' >"$tmp/builds/myapp-x86-64"
for model in Haswell Nehalem; do
  printf "#!/bin/sh\nexec '%s' -cpu %s '%s'\n" "$qemu" "$model" "$tool" >"$tmp/tools/$model"
  chmod 0755 "$tmp/tools/$model"
done

fleet() {  # an inventory of $1 hosts in $tmp/fleet$1, each with its own folders
  dir=$tmp/fleet$1
  mkdir -p "$dir"
  local_inventory_head >"$dir/inventory.ini"
  i=0
  while [ "$i" -lt "$1" ]; do
    case $((i % 3)) in
      0) host_tool=$tool ;;
      1) host_tool=$tmp/tools/Haswell ;;
      *) host_tool=$tmp/tools/Nehalem ;;
    esac
    mkdir -p "$dir/host$i/bin"
    printf 'host%s avx2check_tool=%s avx2check_fact_dir=%s myapp_dest=%s\n' "$i" "$host_tool" \
      "$dir/host$i/facts.d" "$dir/host$i/bin/myapp" >>"$dir/inventory.ini"
    i=$((i + 1))
  done
}

seconds() {  # the wall time of "$@", in seconds, its output discarded
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$start $end" | awk '{ printf "%.2f\n", $2 - $1 }'
}

echo "machine: $(grep -m 1 '^model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) logical CPUs, Linux $(uname -r)"
echo "$(ansible-playbook --version | head -n 1), forks=$forks"
for size in 10 50 200; do
  fleet "$size"
  first=$(seconds ansible-playbook -i "$tmp/fleet$size/inventory.ini" -e "myapp_builds=$tmp/builds" "$playbook")
  second=$(seconds ansible-playbook -i "$tmp/fleet$size/inventory.ini" -e "myapp_builds=$tmp/builds" "$playbook")
  echo "playbook on $size hosts: first run ${first} s, second run ${second} s"
done

# Fact gathering, all facts, on 10 hosts that each hold the tool itself as
# avx2check.fact, with their fact folders and with an empty one, in turns.
dir=$tmp/gather
mkdir -p "$dir/no-facts"
local_inventory_head >"$dir/inventory.ini"
for i in $(seq 10); do
  mkdir -p "$dir/host$i/facts.d"
  cp "$tool" "$dir/host$i/facts.d/avx2check.fact"
  echo "host$i avx2check_fact_dir=$dir/host$i/facts.d" >>"$dir/inventory.ini"
done
# $1: the setup module's gather_subset.
gathering() {
  for round in $(seq "$rounds"); do
    with=$(seconds ansible all -i "$dir/inventory.ini" -m setup -a "gather_subset=$1 fact_path={{ avx2check_fact_dir }}")
    without=$(seconds ansible all -i "$dir/inventory.ini" -m setup -a "gather_subset=$1 fact_path=$dir/no-facts")
    echo "$round $with $without"
  done >"$tmp/gathering"
  awk '{ print $2 / $3 }' "$tmp/gathering" | sort -n >"$tmp/ratios"
  median=$(awk '{ r[NR] = $1 } END { if (NR % 2) print r[(NR + 1) / 2]; else print (r[NR / 2] + r[NR / 2 + 1]) / 2 }' \
    "$tmp/ratios")
  awk -v subset="$1" -v median="$median" '{ with += $2; without += $3 }
    END { printf "fact gathering (%s) on 10 hosts, %d rounds: %.2f s with the fact, %.2f s without (means); median ratio %.3f\n",
                 subset, NR, with / NR, without / NR, median }' "$tmp/gathering"
}
gathering all
gathering '!all,!min,local'
