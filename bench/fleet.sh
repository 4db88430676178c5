#!/bin/sh
# Times examples/ansible/playbook.yml beside a plain play of the same shape
# (bench/fleet_plain.yml) on fleets of local hosts, 100, 1,000 and 3,000 of
# them (and 10,000 with --10000), as the fleet tests simulate them: each
# host an inventory entry on the local connection with its own folders, one
# in ten with the tool under qemu-x86_64 -cpu Haswell and one in ten under
# -cpu Nehalem, which answers false. Prints each run's wall time, the CPU
# seconds a host, the peak memory and the sizes of the summary and the
# report a host, then runs the README's removal on the largest fleet, and
# exits 1 when a target is missed (bench/fleet.py says which).
# Needs ansible-playbook and qemu-x86_64 (Debian: ansible-core, qemu-user):
# without them it says which is missing and exits 77. It starts as the
# tests do (tests/lib/sh/prelude.sh), with their Ansible settings
# (ansible.sh) and their qemu-x86_64 (qemu_model.sh).
#
#   sh bench/fleet.sh [--forks N] [--10000] [--sizes N,N,...] [--keep DIR] TOOL EXPLAIN
#   sh bench/fleet.sh [--forks N] --pull N TOOL EXPLAIN
#
# --pull N: an ansible-pull round on N hosts instead, gathered by
# avx2check-summary (bench/fleet.py). TOOL and EXPLAIN: the Linux avx2check
# and avx2check-explain. --forks:
# Ansible's forks for every run (default 8).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
sizes=100,1000,3000
set -- "$@" --end
while [ "$1" != --end ]; do
  case $1 in
    --10000) sizes=$sizes,10000 ;;
    --sizes) sizes=$2 && shift ;;
    *) set -- "$@" "$1" ;;
  esac
  shift
done
shift
helpers='ansible qemu_model'
# shellcheck source=SCRIPTDIR/../tests/lib/sh/prelude.sh
. "$(dirname "$0")/../tests/lib/sh/prelude.sh"
require_tools ansible-playbook:ansible-core
isolate_ansible "$tmp/ansible"
args=
while [ $# -gt 2 ]; do
  args="$args $1"
  shift
done
# shellcheck disable=SC2086 # the options, each a word
python3 "$here/fleet.py" --tool "$1" --explain "$2" --qemu "$qemu" --sizes "$sizes" $args
