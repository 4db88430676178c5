#!/bin/sh
# Runs examples/ansible/playbook.yml, as its users run it, on a fleet
# simulated on this machine: each host is an inventory entry on the local
# connection with its own folder of local facts and its own myapp_dest, and
# its own processor, played by qemu-user. Its avx2check_tool is a stand-in
# that runs the built tool under qemu-x86_64 -cpu MODEL (the playbook copies
# it to the host unchanged, as it would the tool), the built tool itself, or a
# broken tool. Checks, host by host, which build landed, byte for byte, and
# the fact's file and mode; then the summary's counts and names, that a second
# run changes nothing on any host, and that --check on the fresh fleet wrote
# nothing and ran to the end.
#
#   ansible.sh PLAYBOOK TOOL
#
# Exit status: 0 pass, 1 fail, 77 skipped (Ansible or qemu-user is not here).
set -u
playbook=$1 bin=$2
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
# shellcheck source=SCRIPTDIR/../lib/verdict.sh
. "$(dirname "$0")/../lib/verdict.sh"
# shellcheck source=SCRIPTDIR/../lib/ansible.sh
. "$(dirname "$0")/../lib/ansible.sh"
results=$(dirname "$0")/results.py
# Ansible runs in the scratch folder: the playbook by its full path.
playbook=$(cd "$(dirname "$playbook")" && pwd)/$(basename "$playbook") || fail "no folder for $playbook"

command -v ansible-playbook >/dev/null || skip "ansible-playbook (Debian's ansible-core) is not installed"
qemu=$(command -v qemu-x86_64) || skip "qemu-x86_64 (Debian's qemu-user) is not installed"
command -v python3 >/dev/null || skip "python3 is not installed"

# The build this machine's own host must get: the one the tool picks here.
"$bin" >"$tmp/answer" 2>"$tmp/err"
expected_pick "$tmp/answer" $? "$tmp/err"

# One row a host. "runs": qemu:MODEL is the built tool on that emulated
# processor, "itself" the built tool on this machine, "nothing" a tool path
# with no file behind it, and "script" a tool that writes "writes" (T the true
# line, S {"avx2_compatible":"true"}, - nothing) and exits with "exits".
# "gets": v3 or baseline as the host's answer says; "unanswered" is the
# baseline build, and the host named in the summary as one that could not
# answer; "none" is a host whose myapp_dest is in a folder that is not there:
# it fails (and the play with it), and the summary names it.
# this_machine is plumbing, not a verdict: it shows the tool run unemulated
# reaching the fact and the copy, and expects whatever the tool answers on
# this machine; the qemu rows, each with a known answer, carry the verdicts.
rows='
# host              runs                  writes  exits   gets
  haswell           qemu:Haswell          -       -       v3
  skylake           qemu:Skylake-Client   -       -       v3
  westmere          qemu:Westmere         -       -       baseline
  nehalem           qemu:Nehalem          -       -       baseline
  haswell_no_avx2   qemu:Haswell,-avx2    -       -       baseline
  haswell_no_xsave  qemu:Haswell,-xsave   -       -       baseline
  this_machine      itself                -       -       by_the_tool
  missing           nothing               -       -       unanswered
  fails             script                -       1       unanswered
  prints_nothing    script                -       0       unanswered
  prints_junk       script                junk    0       unanswered
  true_exit_3       script                T       3       unanswered
  string_true       script                S       0       unanswered
  no_dest_folder    itself                -       -       none
'
printf '%s\n' "$rows" | grep -v '^#' | grep . >"$tmp/rows"

# The controller's side: the tool, the two builds of myapp (each its own
# bytes), a tool for each host, and the inventory. The hosts' side: one
# folder a host, holding only an empty bin/ to begin with.
controller=$tmp/controller hosts=$tmp/hosts
mkdir -p "$controller/tools" "$controller/builds" "$hosts" "$tmp/ansible" || fail "cannot make the fleet's folders"
cp "$bin" "$controller/avx2check" || fail "cannot copy $bin"
printf '#!/bin/sh\necho "myapp, the x86-64-v3 build"\n' >"$controller/builds/myapp-x86-64-v3"
printf '#!/bin/sh\necho "myapp, the baseline x86-64 build"\n' >"$controller/builds/myapp-x86-64"

inventory=$tmp/inventory.ini
local_inventory_head >"$inventory"
hosts_all=0 v3=0 baseline=0 unanswered='' failed=''
while read -r host runs writes exits gets; do
  tool=$controller/tools/$host
  case $runs in
    qemu:*) printf "#!/bin/sh\nexec '%s' -cpu '%s' '%s'\n" "$qemu" "${runs#qemu:}" "$controller/avx2check" >"$tool" ;;
    itself) tool=$controller/avx2check ;;
    nothing) ;;
    script)
      case $writes in
        -) line= ;;
        T) line='{"avx2_compatible":true}' ;;
        S) line='{"avx2_compatible":"true"}' ;;
        *) line=$writes ;;
      esac
      {
        echo '#!/bin/sh'
        [ -n "$line" ] && echo "echo '$line'"
        echo "exit $exits"
      } >"$tool"
      ;;
  esac
  [ -f "$tool" ] && chmod 0755 "$tool"
  mkdir -p "$hosts/$host/bin"
  dest=$hosts/$host/bin/myapp
  [ "$gets" = none ] && dest=$hosts/$host/no_such_folder/myapp
  printf '%s avx2check_tool=%s avx2check_fact_dir=%s myapp_dest=%s\n' "$host" "$tool" \
    "$hosts/$host/facts.d" "$dest" >>"$inventory"
  [ "$gets" = by_the_tool ] && gets=$by_the_tool
  hosts_all=$((hosts_all + 1))
  case $gets in
    v3) v3=$((v3 + 1)) ;;
    unanswered)
      baseline=$((baseline + 1))
      unanswered=${unanswered:+$unanswered, }$host
      ;;
    none) failed=${failed:+$failed, }$host ;;
    *) baseline=$((baseline + 1)) ;;
  esac
  echo "$host $tool $gets" >>"$tmp/fleet"
done <"$tmp/rows"

# Ansible's settings for these runs alone, its JSON report of each run, and
# eight hosts at a time.
isolate_ansible "$tmp/ansible"
export ANSIBLE_STDOUT_CALLBACK=json ANSIBLE_FORKS=8

play() {  # runs the playbook on the fleet, with more options "$@"; its results in $tmp/results
  (cd "$tmp" && ansible-playbook -i "$inventory" -e "myapp_builds=$controller/builds" "$@" "$playbook") \
    >"$tmp/run.json" 2>"$tmp/run.err"
  play_status=$?
  if ! python3 "$results" "$tmp/run.json" >"$tmp/results"; then
    cat "$tmp/run.json" "$tmp/run.err" >&2
    fail "ansible-playbook $* gave no results"
  fi
  cat "$tmp/results"
}

listing() {  # every file and folder under the hosts' folders, with its mode, size and times
  find "$hosts" -exec stat -c '%n %A %s %Y' {} + | sort
}

expect_summary() {  # $1: the run, as the failures name it
  {
    echo "summary: myapp-x86-64-v3 installed on $v3 of $hosts_all hosts"
    echo "summary: myapp-x86-64 installed on $baseline of $hosts_all hosts"
    echo "summary: could not answer (given myapp-x86-64): $unanswered"
    echo "summary: failed (no build installed): $failed"
  } >"$tmp/expected_summary"
  grep '^summary: ' "$tmp/results" >"$tmp/summary"
  if ! cmp -s "$tmp/summary" "$tmp/expected_summary"; then
    fail_later "$1: the summary is not what the fleet's table says; expected:"
    cat "$tmp/expected_summary" >&2
  fi
}

# $1: the run; $2: the host that must fail, if any. Ansible's exit status is
# 2 when a host failed.
expect_failed() {
  if [ -n "$2" ]; then expected_status=2; else expected_status=0; fi
  [ "$play_status" = "$expected_status" ] ||
    fail_later "$1: ansible-playbook exited with $play_status, not $expected_status"
  grep -v '^summary: ' "$tmp/results" | grep -v ' failures=0 unreachable=0$' >"$tmp/bad"
  [ "$(cut -d ' ' -f 1 "$tmp/bad")" = "$2" ] || fail_later "$1: hosts failed: $(cat "$tmp/bad")"
  [ "$(grep -c -v '^summary: ' "$tmp/results")" = "$hosts_all" ] ||
    fail_later "$1: not every host of the inventory is in the results"
}

# --check on the fresh fleet: nothing written to any host, and a run to the
# end, summary included. In check mode no host fails: a file that would be
# copied is not, so its folder is not looked at.
echo "--- ansible-playbook --check on the fresh fleet"
listing >"$tmp/before"
play --check
listing >"$tmp/after"
if ! cmp -s "$tmp/before" "$tmp/after"; then
  fail_later "--check wrote to the hosts:"
  diff "$tmp/before" "$tmp/after" >&2
fi
expect_failed "--check" ""
grep -q '^summary: failed (no build installed): ' "$tmp/results" || fail_later "--check: the run did not reach its summary"
[ "$status" = 0 ] || exit 1

echo "--- ansible-playbook"
play
expect_failed "the first run" no_dest_folder
expect_summary "the first run"
while read -r host tool gets; do
  case $gets in
    v3) build=myapp-x86-64-v3 ;;
    none) continue ;;
    *) build=myapp-x86-64 ;;
  esac
  fact=$hosts/$host/facts.d/avx2check.fact
  if ! cmp -s "$hosts/$host/bin/myapp" "$controller/builds/$build"; then
    fail_later "$host: myapp_dest does not hold $build, byte for byte"
  elif [ "$(stat -c %a "$hosts/$host/bin/myapp")" != 755 ]; then
    fail_later "$host: myapp_dest has mode $(stat -c %a "$hosts/$host/bin/myapp"), not 755"
  elif [ -f "$tool" ] && ! cmp -s "$fact" "$tool"; then
    fail_later "$host: the local fact is not the host's tool, byte for byte"
  elif [ -f "$tool" ] && [ "$(stat -c %a "$fact")" != 755 ]; then
    fail_later "$host: the local fact has mode $(stat -c %a "$fact"), not 755"
  else
    echo "$host: $build, as it must"
  fi
done <"$tmp/fleet"

echo "--- ansible-playbook, a second time"
listing >"$tmp/before"
play
listing >"$tmp/after"
expect_failed "the second run" no_dest_folder
expect_summary "the second run"
grep -v '^summary: ' "$tmp/results" | grep -v ' changed=0 ' >"$tmp/bad" &&
  fail_later "the second run changed hosts: $(cat "$tmp/bad")"
cmp -s "$tmp/before" "$tmp/after" || fail_later "the second run wrote to the hosts"
exit $status
