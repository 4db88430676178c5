#!/bin/sh
# Runs examples/ansible/playbook.yml, as its users run it, on a fleet
# simulated on this machine: each host is an inventory entry on the local
# connection with its own folder of local facts and its own myapp_dest, and
# its own processor, played by qemu-user. Its avx2check_tool is a wrapper
# that runs the built tool under qemu-x86_64 -cpu MODEL (lib/sh/qemu_model.sh;
# the playbook copies it to the host unchanged, as it would the tool), the
# built tool itself, or a stand-in for a broken tool (a behaviour of
# lib/sh/stand_in.sh's catalogue); its avx2check_explain_tool the built
# avx2check-explain under the same qemu-x86_64 -cpu MODEL (or, for one host,
# a path with nothing there). One host is left to the playbook's defaults,
# with no folder of facts or myapp_dest of its own: it is this machine's
# /etc/ansible/facts.d and /usr/local/bin/myapp, in a private root
# (lib/sh/private_root.sh) where every play runs, so that this machine's own
# are never touched. Checks, host
# by host, which build landed, byte for byte, and the fact's file, the modes
# of both and of their folders, and that a user other than root can read the
# folder of facts and run the fact; then the summary's counts and names
# (each host that answered false counted by what it lacks), a
# name a list on a fleet that asks for one, and the report of every host, that
# a second run changes nothing on any host, that a third one, after the tool
# and the builds changed, replaces both everywhere, that the README's removal
# leaves no host with the fact, that --check on the fresh fleet wrote
# nothing, ran to the end and said what would be installed (and how many
# hosts have no tool yet), and that a fleet in which every host fails still
# gets its summary. The hosts, their processors, tools and folders, are the
# table of rows below; a host whose build cannot be installed fails alone.
#
#   ansible.sh MODE PLAYBOOK TOOL EXPLAIN
#
# MODE: "full", every check above (the build that runs the suite's tests once
# a run), or "tool": only the first run, its failed hosts, summary and
# report, which show that this build's tool works as the fact on each
# emulated host; the playbook's own logic is the same in every build.
# Exit status: 0 pass, 1 fail, 77 skipped (Ansible, qemu-user, unshare or root
# is not here).
set -u
mode=$1 playbook=$2 tool=$3 explain=$4
helpers='verdict ansible private_root stand_in qemu_model markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
results=$(dirname "$0")/results.py
case $mode in
  full | tool) ;;
  *) fail "MODE is full or tool, not $mode" ;;
esac
# Ansible runs in the scratch folder: the playbook by its full path.
playbook=$(cd "$(dirname "$playbook")" && pwd)/$(basename "$playbook") || fail "no folder for $playbook"

require_tools ansible-playbook:ansible-core python3:python3
require_private_root

# The build this machine's own host must get: the one the tool picks here.
"$tool" >"$tmp/answer" 2>"$tmp/err"
expected_pick "$tmp/answer" $? "$tmp/err"

# One row a host. "runs": qemu:MODEL is the built tool on that emulated
# processor, "itself" the built tool on this machine, and anything else a
# stand-in for the tool, that behaviour of lib/sh/stand_in.sh's catalogue
# ("missing": a tool path with no file behind it). "dest": the folder of the
# host's myapp_dest is "there" (bin/), a "new" one (opt/myapp/bin/, none of
# it there), or "blocked" by a file where the folder should be, or
# "default": neither myapp_dest nor avx2check_fact_dir is set, and the
# private root has no /etc/ansible yet (one such host at most). That host
# runs the built tool itself, which a user other than root can run where it
# lands; like this_machine's, its answer is this machine's: it is there for
# the paths, and the qemu rows carry the answers. "gets": v3 or baseline as
# the host's answer says; a reason (its words joined by _) is the baseline
# build, with the host named in the summary as one that could not answer,
# for that reason; "none" is a host whose build cannot be installed: it
# fails alone, and the summary names it.
# The hanging host's facts have 3 s to gather (avx2check_timeout), and each
# run of the play waits that long for it: it never answers, however long
# it is given or however busy the machine. Every other host has 600 s, so
# that a busy machine, where a qemu host can take more than 10 s to
# answer, cannot make a host that answers look like one that hangs.
# this_machine is plumbing, not a verdict: it shows the tool run unemulated
# reaching the fact and the copy, and expects whatever the tool answers on
# this machine; the qemu rows, each with a known answer, carry the verdicts.
rows='
# host              runs                  dest     gets
  haswell           qemu:Haswell          there    v3
  skylake           qemu:Skylake-Client   new      v3
  westmere          qemu:Westmere         new      baseline
  nehalem           qemu:Nehalem          there    baseline
  haswell_no_avx2   qemu:Haswell,-avx2,-hypervisor new baseline
  haswell_no_xsave  qemu:Haswell,-xsave   there    baseline
  noxsave           false_line            there    baseline
  this_machine      itself                new      by_the_tool
  defaults          itself                default  by_the_tool
  missing           missing               new      no_tool
  fails             fails                 there    exit_status_1
  nothing           nothing               new      nothing_printed
  junk              junk                  there    not_a_boolean
  true_exit_3       true_exit_3           new      exit_status_3
  string_true       string_true           there    not_a_boolean
  hangs             hangs                 new      no_answer_within_3_s
  blocked_dest      itself                blocked  none
'
# What avx2check-explain says on a Haswell whose kernel was booted with
# noxsave.
noxsave_line='{"avx2_compatible":false,"missing":["OSXSAVE","XCR0.SSE","XCR0.AVX"],"hypervisor":null,"level":"x86-64-v2","vendor":"GenuineIntel","brand":"Intel(R) Xeon(R) CPU E5-2680 v3 @ 2.50GHz","cause":"os"}'
# Hosts that each run the playbook on themselves, as "localhost" (one by
# ansible-pull from a repository, the others with -c local), each leaving
# its line; the README's command gathers them.
pulled_rows='
  pull_haswell      qemu:Haswell          new      v3
  pull_junk         junk                  there    not_a_boolean
  pull_nehalem      qemu:Nehalem          new      baseline
'
# A fleet in which every host fails: the summary is printed all the same.
failing_rows='
  all_fail_v3       qemu:Haswell          blocked  none
  all_fail_no_tool  missing               blocked  none
'

# The controller's side: the tool, the two builds of myapp (myapp_builds of
# lib/sh/stand_in.sh, each its own bytes), and a tool for each host. The
# hosts' side: one folder a host.
controller=$tmp/controller hosts=$tmp/hosts
mkdir -p "$controller/tools" "$controller/explain" "$controller/builds" "$hosts" "$tmp/ansible" ||
  fail "cannot make the fleet's folders"
cp "$tool" "$controller/avx2check" && cp "$explain" "$controller/avx2check-explain" ||
  fail "cannot copy $tool and $explain"
myapp_builds "$controller/builds"
# A hanging tool is left running by Ansible: each notes its pid, to be ended
# here (and sleeps for a bounded time, should that fail).
cleanup='[ -f "$tmp/hanging" ] && xargs kill <"$tmp/hanging" 2>/dev/null'

# The private root every play runs in, and its / as seen from here: the host
# of defaults starts there with no /etc/ansible and no /usr/local/bin/myapp,
# whatever this machine has.
hold_private_root "$tmp/private"
default_root=/proc/$held_root/root
in_held_root rm -rf /etc/ansible /usr/local/bin/myapp || fail "cannot clear the private root"
ls -la /etc/ansible /usr/local/bin/myapp >"$tmp/machine_before" 2>&1

# fleet NAME ROWS: the inventory $tmp/NAME.ini of the hosts in ROWS, their
# folders and tools, the list $tmp/NAME.fleet ("host tool root facts_base
# facts dest_base dest gets": the folder of facts and myapp_dest as the host
# sees them, the folder above each where the playbook starts to make
# folders, and where the host's / is seen from here, - for this one), and
# the summaries expected of a first run ($tmp/NAME.summary) and of --check on
# the fresh fleet ($tmp/NAME.check), which finds no tool on any host.
fleet() {
  table_rows "$2" "$tmp/$1.rows"
  local_inventory_head >"$tmp/$1.ini"
  : >"$tmp/$1.fleet"
  hosts_all=0 v3=0 baseline=0 unanswered='' failed='' no_tool='' failed_count=0 lacking='' false_count=0
  : >"$tmp/$1.reasons"
  : >"$tmp/$1.lacks"
  : >"$tmp/$1.levels"
  : >"$tmp/$1.report"
  : >"$tmp/$1.check_report"
  while read -r host runs where gets; do
    host_tool=$controller/tools/$host
    # The host's avx2check-explain, on the host's processor.
    host_explain=$controller/avx2check-explain
    case $runs in
      qemu:*)
        model_wrapper "$host_tool" "${runs#qemu:}" "$controller/avx2check"
        host_explain=$controller/explain/$host
        model_wrapper "$host_explain" "${runs#qemu:}" "$controller/avx2check-explain"
        # One host that answers false has no avx2check-explain to run: it
        # lacks what cannot be told, "unknown".
        [ "$host" = westmere ] && host_explain=$controller/explain/none
        ;;
      itself) host_tool=$controller/avx2check ;;
      *) stand_in "$host_tool" "$runs" ;;
    esac
    # A host that answers false by a stand-in: a Haswell whose kernel was
    # booted with noxsave, as avx2check-explain tells it.
    if [ "$runs" = false_line ]; then
      host_explain=$controller/explain/$host
      printf '#!/bin/sh\necho %s\n' "'$noxsave_line'" >"$host_explain" && chmod 0755 "$host_explain" ||
        fail "cannot write $host_explain"
    fi
    mkdir -p "$hosts/$host" || fail "cannot make $hosts/$host"
    root=- facts_base=$hosts/$host facts=$hosts/$host/facts.d dest_base=$hosts/$host
    case $where in
      there)
        mkdir "$hosts/$host/bin"
        dest=$hosts/$host/bin/myapp
        ;;
      new) dest=$hosts/$host/opt/myapp/bin/myapp ;;
      blocked)
        echo "a file, not a folder" >"$hosts/$host/bin"
        dest=$hosts/$host/bin/myapp
        ;;
      default)
        root=$default_root facts_base=/etc facts=/etc/ansible/facts.d dest_base=/usr/local
        dest=/usr/local/bin/myapp
        ;;
    esac
    timeout=600
    [ "$runs" = hangs ] && timeout=3
    if [ "$where" = default ]; then
      printf '%s avx2check_tool=%s avx2check_explain_tool=%s avx2check_timeout=%s\n' "$host" "$host_tool" "$host_explain" \
        "$timeout" >>"$tmp/$1.ini"
    else
      printf '%s avx2check_tool=%s avx2check_explain_tool=%s avx2check_timeout=%s avx2check_fact_dir=%s myapp_dest=%s\n' \
        "$host" "$host_tool" "$host_explain" "$timeout" "$facts" "$dest" >>"$tmp/$1.ini"
    fi
    [ "$gets" = by_the_tool ] && gets=$by_the_tool
    # What a host that answers false lacks, as the summary names it: each
    # emulated model's gaps, by avx2check-explain's names; on this machine,
    # whatever the tool finds here (plumbing, as above).
    # And its x86-64 level and the cause, as the report gives them ("" where
    # they cannot be told).
    lacks='' level_cause=''
    if [ "$gets" = baseline ]; then
      case $runs in
        qemu:Westmere) lacks=unknown level_cause='unknown unknown' ;;
        qemu:Nehalem)
          lacks='AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, MOVBE, XSAVE, OSXSAVE, XCR0.SSE, XCR0.AVX'
          level_cause='x86-64-v2 hypervisor'
          ;;
        qemu:Haswell,-avx2,-hypervisor) lacks=AVX2 level_cause='x86-64-v2 processor' ;;
        qemu:Haswell,-xsave) lacks='XSAVE, OSXSAVE, XCR0.SSE, XCR0.AVX' level_cause='x86-64-v2 hypervisor' ;;
        false_line) lacks='OSXSAVE, XCR0.SSE, XCR0.AVX' level_cause='x86-64-v2 os' ;;
        itself)
          lacks=$("$explain" | python3 -c 'import json, sys; print(", ".join(json.load(sys.stdin)["missing"]))')
          level_cause=$("$explain" | python3 -c 'import json, sys; j = json.load(sys.stdin); print(j["level"], j["cause"])')
          ;;
        *) fail "$host: the fleet's table gives no gaps for $runs" ;;
      esac
      lacking=${lacking:+$lacking; }"$host ($lacks)" false_count=$((false_count + 1))
      echo "$lacks" | sed 's/, /\n/g' >>"$tmp/$1.lacks"
      echo "$level_cause" >>"$tmp/$1.levels"
    fi
    hosts_all=$((hosts_all + 1))
    case $gets in
      none)
        failed=${failed:+$failed, }$host failed_count=$((failed_count + 1))
        echo "$host failed:" >>"$tmp/$1.check_report"
        ;;
      *)
        no_tool=${no_tool:+$no_tool, }"$host (no tool)"
        echo "$host myapp-x86-64 (could not answer: no tool)" >>"$tmp/$1.check_report"
        ;;
    esac
    case $gets in
      v3)
        v3=$((v3 + 1))
        echo "$host myapp-x86-64-v3" >>"$tmp/$1.report"
        ;;
      baseline)
        baseline=$((baseline + 1))
        case $level_cause in
          unknown*) echo "$host myapp-x86-64 (lacking: $lacks)" ;;
          *) echo "$host myapp-x86-64 (lacking: $lacks; level ${level_cause% *}; cause ${level_cause#* })" ;;
        esac >>"$tmp/$1.report"
        ;;
      none) echo "$host failed:" >>"$tmp/$1.report" ;;
      *)
        baseline=$((baseline + 1))
        reason=$(echo "$gets" | tr _ ' ')
        unanswered=${unanswered:+$unanswered, }"$host ($reason)"
        echo "$reason" >>"$tmp/$1.reasons"
        echo "$host myapp-x86-64 (could not answer: $reason)" >>"$tmp/$1.report"
        ;;
    esac
    echo "$host $host_tool $root $facts_base $facts $dest_base $dest $gets" >>"$tmp/$1.fleet"
  done <"$tmp/$1.rows"
  by_reason=$(LC_ALL=C sort "$tmp/$1.reasons" | uniq -c | awk '{ n = $1; sub(/^ *[0-9]+ /, ""); print $0 ": " n }' |
    paste -s -d '|' | sed 's/|/, /g')
  by_lack=$(LC_ALL=C sort "$tmp/$1.lacks" | uniq -c | awk '{ print $2 ": " $1 }' | paste -s -d '|' | sed 's/|/, /g')
  # The levels from the highest down, the causes from the processor out.
  by_level=$(counted 1 'x86-64-v4 x86-64-v3 x86-64-v2 x86-64 unknown' <"$tmp/$1.levels")
  by_cause=$(counted 2 'processor hypervisor os unknown' <"$tmp/$1.levels")
  summary "installed" "$v3" "$baseline" "$(wc -l <"$tmp/$1.reasons")" "$unanswered" "$by_reason" \
    "$false_count" "$lacking" "$by_lack" "$by_level" "$by_cause" >"$tmp/$1.summary"
  no_tools=$((hosts_all - failed_count))
  summary "would be installed" 0 "$no_tools" "$no_tools" "$no_tool" "no tool: $no_tools" 0 "" "" "" "" >"$tmp/$1.check"
  [ "$no_tools" = 0 ] || echo "summary: --check: $no_tools hosts have no tool yet, so they cannot answer: the build each" \
    "gets shows only in a run without --check" >>"$tmp/$1.check"
  echo "summary: every host: $tmp/report.check.txt" >>"$tmp/$1.check"
  echo "summary: every host: $tmp/report.txt" >>"$tmp/$1.summary"
}

# counted FIELD ORDER <LINES: "NAME: COUNT, ..." of the FIELDth words of
# LINES, the names in ORDER.
counted() {
  awk -v field="$1" -v order="$2" '
    { n[$field]++ }
    END {
      k = split(order, names, " ")
      for (i = 1; i <= k; i++) if (names[i] in n) line = line (line == "" ? "" : ", ") names[i] ": " n[names[i]]
      print line
    }'
}

# hosts N: "N hosts", or "1 host".
hosts() {
  if [ "$1" = 1 ]; then echo "1 host"; else echo "$1 hosts"; fi
}

# summary HOW V3 BASELINE COUNT NAMES BY_REASON FALSE LACKING BY_LACK
# BY_LEVEL BY_CAUSE: the summary's lines, as results.py prints them, for a
# fleet of $hosts_all hosts of which FALSE answered false, LACKING, counted
# BY_LACK, BY_LEVEL and BY_CAUSE, COUNT could not answer, NAMES, counted
# BY_REASON, and $failed failed: every name, as the playbook's default of
# 20 names on a list is more than any fleet here has.
summary() {
  echo "summary: myapp-x86-64-v3 $1 on $2 of $(hosts "$hosts_all")"
  echo "summary: myapp-x86-64 $1 on $3 of $(hosts "$hosts_all")"
  echo "summary: answered false: $(hosts "$7")${9:+: $9}"
  [ -z "${10}" ] || echo "summary: answered false, by level: ${10}"
  [ -z "${11}" ] || echo "summary: answered false, by cause: ${11}"
  [ -z "$8" ] || echo "summary: $8"
  echo "summary: could not answer (given myapp-x86-64): $(hosts "$4")${6:+: $6}"
  [ -z "$5" ] || echo "summary: $5"
  echo "summary: failed (no build installed): $(hosts "$failed_count")"
  [ -z "$failed" ] || echo "summary: $failed"
}

# bounded N <SUMMARY: the summary of a run with avx2check_summary_names=N:
# each list of names cut to its first N and how many more. The hosts that
# answered false are parted by "; ", as each names its lacks with ", ".
bounded() {
  awk -v n="$1" '
    /^summary: (myapp-|answered false[:,]|could not answer |failed \(|--check:|every host:)/ {
      sep = /^summary: answered false/ ? "; " : ", "
      print
      next
    }
    {
      k = split(substr($0, 10), names, sep)
      if (k <= n) { print; next }
      line = "summary: " names[1]
      for (i = 2; i <= n; i++) line = line sep names[i]
      print line sep "and " (k - n) " more"
    }'
}

# Ansible's settings for these runs alone, its JSON report of each run, and
# eight hosts at a time.
isolate_ansible "$tmp/ansible"
export ANSIBLE_STDOUT_CALLBACK=json ANSIBLE_FORKS=8

# play FLEET OPTIONS...: runs $run_playbook (the playbook, unless told
# otherwise) on FLEET, with OPTIONS, its report in $tmp/report.txt unless
# $report_option says otherwise; its results in $tmp/results.
run_playbook=$playbook report_option=-eavx2check_report=$tmp/report.txt
play() {
  inventory=$tmp/$1.ini
  shift
  (cd "$tmp" && in_held_root ansible-playbook -i "$inventory" -e "myapp_builds=$controller/builds" \
    ${report_option:+"$report_option"} "$@" "$run_playbook") >"$tmp/run.json" 2>"$tmp/run.err"
  play_status=$?
  if ! python3 "$results" "$tmp/run.json" >"$tmp/results"; then
    cat "$tmp/run.json" "$tmp/run.err" >&2
    fail "ansible-playbook $* gave no results"
  fi
  cat "$tmp/results"
}

listing() {  # every file and folder under the hosts' folders, with its mode, size and times
  find "$hosts" "$default_root/etc/ansible" "$default_root/usr/local/bin/myapp" -exec stat -c '%n %A %s %Y' {} + \
    2>/dev/null | sort
}

expect_summary() {  # $1: the run, as the failures name it; $2: the summary expected
  grep '^summary: ' "$tmp/results" >"$tmp/summary"
  if ! cmp -s "$tmp/summary" "$2"; then
    fail_later "$1: the summary is not what the fleet's table says; expected:"
    cat "$2" >&2
  fi
}

# $1: the run; $2: the report expected, a line a host (a failure's message
# left out); $3: where (default $tmp/report.txt).
expect_report() {
  if ! sed 's/ failed: .*/ failed:/' "${3:-$tmp/report.txt}" 2>&1 | cmp -s - "$2"; then
    fail_later "$1: the report is not what the fleet's table says:"
    diff "$2" "${3:-$tmp/report.txt}" >&2
  fi
}

# $1: the run; $2: the fleet. Its hosts that get no build must fail, and no
# other; Ansible's exit status is 2 when a host failed.
expect_failed() {
  awk '$NF == "none" { print $1 }' "$tmp/$2.fleet" >"$tmp/expected_failed"
  if [ -s "$tmp/expected_failed" ]; then expected_status=2; else expected_status=0; fi
  [ "$play_status" = "$expected_status" ] ||
    fail_later "$1: ansible-playbook exited with $play_status, not $expected_status"
  grep -v '^summary: ' "$tmp/results" | grep -v ' failures=0 unreachable=0$' | cut -d ' ' -f 1 >"$tmp/failed"
  sort "$tmp/expected_failed" | cmp -s - "$tmp/failed" ||
    fail_later "$1: the hosts that failed are $(tr '\n' ' ' <"$tmp/failed")not $(tr '\n' ' ' <"$tmp/expected_failed")"
  [ "$(grep -c -v '^summary: ' "$tmp/results")" = "$(wc -l <"$tmp/$2.fleet")" ] ||
    fail_later "$1: not every host of the inventory is in the results"
}

# folders_below BASE FOLDER: the folders from the one below BASE down to
# FOLDER, on a line.
folders_below() {
  folder=$2
  while [ "$folder" != "$1" ]; do
    [ "$folder" = / ] && fail "$2 is not below $1"
    echo "$folder"
    folder=$(dirname "$folder")
  done | sort | paste -s -d ' '
}

# modes ROOT BASE FOLDER: the modes of those folders, each once, on a line
# ("missing" for one that is not there), their / at ROOT.
modes() {
  for folder in $(folders_below "$2" "$3"); do
    stat -c %a "$1$folder" 2>/dev/null || echo missing
  done | sort -u | paste -s -d ' '
}

# expect_installed RUN: on each host of the fleet "hosts", the local fact is
# the host's tool, byte for byte, and its build the one it must get, mode
# 755 each, as are the folders the playbook made for them (or the folder
# that was there). The fact is where Ansible looks, for every user: on the
# host of defaults, a user other than root can list its folder and run it.
expect_installed() {
  while read -r host host_tool root facts_base facts dest_base dest gets; do
    [ "$root" = - ] && root=
    fact=$facts/avx2check.fact
    if [ "$(modes "$root" "$facts_base" "$facts")" != 755 ]; then
      fail_later "$1: $host: the folders of local facts ($(folders_below "$facts_base" "$facts"))" \
        "have modes $(modes "$root" "$facts_base" "$facts"), not 755"
    elif [ -f "$host_tool" ] && ! cmp -s "$root$fact" "$host_tool"; then
      fail_later "$1: $host: $fact is not the host's tool, byte for byte"
    elif [ -f "$host_tool" ] && [ "$(stat -c %a "$root$fact")" != 755 ]; then
      fail_later "$1: $host: the local fact has mode $(stat -c %a "$root$fact"), not 755"
    elif [ -n "$root" ] && ! (cd / && in_held_root setpriv --reuid=65534 --regid=65534 --clear-groups \
      sh -c "ls '$facts' && '$fact'") </dev/null >"$tmp/unprivileged" 2>&1; then
      fail_later "$1: $host: a user other than root cannot list $facts or run $fact:"
      cat "$tmp/unprivileged" >&2
    elif [ -n "$root" ] && ! printf 'avx2check.fact\n%s\n' "$(cat "$tmp/answer")" | cmp -s - "$tmp/unprivileged"; then
      fail_later "$1: $host: a user other than root, listing $facts and running $fact, got:"
      cat "$tmp/unprivileged" >&2
    else
      case $gets in
        v3) build=myapp-x86-64-v3 ;;
        none) continue ;;
        *) build=myapp-x86-64 ;;
      esac
      if ! cmp -s "$root$dest" "$controller/builds/$build"; then
        fail_later "$1: $host: $dest does not hold $build, byte for byte"
      elif [ "$(stat -c %a "$root$dest")" != 755 ]; then
        fail_later "$1: $host: $dest has mode $(stat -c %a "$root$dest"), not 755"
      elif [ "$(modes "$root" "$dest_base" "$(dirname "$dest")")" != 755 ]; then
        fail_later "$1: $host: the folders of myapp_dest ($(folders_below "$dest_base" "$(dirname "$dest")"))" \
          "have modes $(modes "$root" "$dest_base" "$(dirname "$dest")"), not 755"
      else
        echo "$host: $build, as it must"
      fi
    fi
  done <"$tmp/hosts.fleet"
}

fleet hosts "$rows"

# --check on the fresh fleet: nothing written to any host, and a run to the
# end, with a summary of what would be installed. No host has the tool yet,
# so none can answer; the blocked folder fails its host in check mode too.
# Its report goes beside the one of the last real run, which stays.
if [ "$mode" = full ]; then
  echo "--- ansible-playbook --check on the fresh fleet"
  listing >"$tmp/before"
  echo "the last real run's report" >"$tmp/report.txt"
  play hosts --check
  listing >"$tmp/after"
  if ! cmp -s "$tmp/before" "$tmp/after"; then
    fail_later "--check wrote to the hosts:"
    diff "$tmp/before" "$tmp/after" >&2
  fi
  expect_failed "--check" hosts
  expect_summary "--check" "$tmp/hosts.check"
  expect_report "--check" "$tmp/hosts.check_report" "$tmp/report.check.txt"
  echo "the last real run's report" | cmp -s - "$tmp/report.txt" ||
    fail_later "--check overwrote the report of the last real run"
fi
[ "$status" = 0 ] || exit 1

echo "--- ansible-playbook"
play hosts
expect_failed "the first run" hosts
expect_summary "the first run" "$tmp/hosts.summary"
expect_report "the first run" "$tmp/hosts.report"
[ "$mode" = tool ] && exit $status
expect_installed "the first run"

# Its lists bounded to two names each: the count, two names, and how many
# more. Under the free strategy, set where operators set it, the summary
# still counts every host once.
echo "--- ansible-playbook, a second time, two names a list, strategy free"
listing >"$tmp/before"
export ANSIBLE_STRATEGY=free
play hosts -e avx2check_summary_names=2
unset ANSIBLE_STRATEGY
listing >"$tmp/after"
expect_failed "the second run" hosts
bounded 2 <"$tmp/hosts.summary" >"$tmp/hosts.bounded"
expect_summary "the second run, two names a list" "$tmp/hosts.bounded"
grep -v '^summary: ' "$tmp/results" | grep -v ' changed=0 ' >"$tmp/bad" &&
  fail_later "the second run changed hosts: $(cat "$tmp/bad")"
cmp -s "$tmp/before" "$tmp/after" || fail_later "the second run wrote to the hosts"

# A new version of the tool and of both builds (each with a line added, a
# comment for the builds, which the built tool ignores as it does any bytes
# after its last section):
# each must replace the old one on every host, and each host reports the
# tool's copy and the build's as changed (only the build where there is no
# tool, only the tool where the build cannot be installed), and nothing else.
# This run is a copy of the playbook, in a folder of its own, its hosts'
# play in batches of 5 (serial), with its report where it goes by default:
# the summary counts the hosts of every batch, and nothing lands beside the
# copy.
echo "--- a copy of the playbook in batches of 5, after a new tool and new builds"
for file in "$controller/builds/"* "$controller/avx2check" "$controller/tools/"*; do
  echo '# version 2' >>"$file" || fail "cannot change $file"
done
mkdir "$tmp/copy" && cp "$(dirname "$playbook")/avx2check-summary" "$tmp/copy/" &&
  sed '0,/^  hosts: all$/s//  hosts: all\n  serial: 5/' "$playbook" >"$tmp/copy/playbook.yml" ||
  fail "cannot copy the playbook"
grep -q '^  serial: 5$' "$tmp/copy/playbook.yml" || fail "the copy of the playbook has no serial: 5"
run_playbook=$tmp/copy/playbook.yml report_option=''
export XDG_STATE_HOME="$tmp/state"
play hosts
run_playbook=$playbook report_option=-eavx2check_report=$tmp/report.txt
unset XDG_STATE_HOME
expect_failed "the third run" hosts
sed "s|^summary: every host: .*|summary: every host: $tmp/state/avx2check/avx2check-report.txt|" \
  "$tmp/hosts.summary" >"$tmp/hosts.default_report"
expect_summary "the third run, in batches of 5" "$tmp/hosts.default_report"
expect_report "the third run, in batches of 5" "$tmp/hosts.report" "$tmp/state/avx2check/avx2check-report.txt"
[ "$(ls -A "$tmp/copy" | paste -s -d ' ')" = "avx2check-summary playbook.yml" ] ||
  fail_later "the third run left files beside the copy of the playbook: $(ls -A "$tmp/copy")"
while read -r host host_tool root facts_base facts dest_base dest gets; do
  changed=0
  [ -f "$host_tool" ] && changed=$((changed + 1))
  [ "$gets" != none ] && changed=$((changed + 1))
  grep -q "^$host changed=$changed " "$tmp/results" ||
    fail_later "the third run: $host has $(grep "^$host " "$tmp/results" | cut -d ' ' -f 2), not changed=$changed"
done <"$tmp/hosts.fleet"
expect_installed "the third run"

# One host, by --limit: the summary counts it alone, in the singular.
echo "--- ansible-playbook --limit nehalem"
play hosts --limit nehalem
nehalem_lacks='AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, MOVBE, XSAVE, OSXSAVE, XCR0.SSE, XCR0.AVX'
cat >"$tmp/limited.summary" <<EOF
summary: myapp-x86-64-v3 installed on 0 of 1 host
summary: myapp-x86-64 installed on 1 of 1 host
summary: answered false: 1 host: AVX: 1, AVX2: 1, BMI1: 1, BMI2: 1, F16C: 1, FMA: 1, LZCNT: 1, MOVBE: 1, OSXSAVE: 1, XCR0.AVX: 1, XCR0.SSE: 1, XSAVE: 1
summary: answered false, by level: x86-64-v2: 1
summary: answered false, by cause: hypervisor: 1
summary: nehalem ($nehalem_lacks)
summary: could not answer (given myapp-x86-64): 0 hosts
summary: failed (no build installed): 0 hosts
summary: every host: $tmp/report.txt
EOF
expect_summary "--limit nehalem" "$tmp/limited.summary"
echo "nehalem myapp-x86-64 (lacking: $nehalem_lacks; level x86-64-v2; cause hypervisor)" >"$tmp/limited.report"
expect_report "--limit nehalem" "$tmp/limited.report"

# The README's removal, as written, on the fleet's inventory: no host keeps
# the fact.
echo "--- the README's removal"
examples_readme=$(dirname "$playbook")/README.md
markdown fence "$examples_readme" removal sh >"$tmp/removal" || exit 1
grep -q '^ansible ' "$tmp/removal" || fail "examples/ansible/README.md's part removal runs no ansible"
sed -i "s|inventory.ini|$tmp/hosts.ini|" "$tmp/removal"
(cd "$tmp" && ANSIBLE_BECOME_METHOD=su in_held_root sh -e "$tmp/removal") >"$tmp/removal.log" 2>&1 || {
  cat "$tmp/removal.log" >&2
  fail_later "the README's removal did not succeed"
}
find "$hosts" "$default_root/etc/ansible" -name avx2check.fact >"$tmp/left"
[ ! -s "$tmp/left" ] || fail_later "the README's removal left $(tr '\n' ' ' <"$tmp/left")"

echo "--- ansible-playbook on a fleet in which every host fails"
# Its lists bounded to one name each: the count, one name, and how many more.
fleet failing "$failing_rows"
play failing -e avx2check_summary_names=1
expect_failed "the failing fleet" failing
bounded 1 <"$tmp/failing.summary" >"$tmp/failing.bounded"
expect_summary "the failing fleet, a name a list" "$tmp/failing.bounded"
expect_report "the failing fleet" "$tmp/failing.report"

echo "--- ansible-pull and -c local on each host, the lines gathered"
fleet pulled "$pulled_rows"
mkdir -p "$tmp/repo" "$tmp/gather" && cp "$playbook" "$(dirname "$playbook")/avx2check-summary" "$tmp/repo/" &&
  cp "$(dirname "$playbook")/avx2check-summary" "$tmp/gather/" &&
  git -C "$tmp/repo" init -q && git -C "$tmp/repo" add . &&
  git -C "$tmp/repo" -c user.name=fleet -c user.email=fleet@localhost commit -q -m fleet ||
  fail "cannot make the repository of the playbook"
export XDG_STATE_HOME="$tmp/state"
pull=ansible-pull
grep '^pull_' "$tmp/pulled.ini" >"$tmp/pulled.hosts"
while read -r host vars; do
  set -- -e "avx2check_host_name=$host" -e "avx2check_line_file=$tmp/gather/lines/$host/line.json" \
    -e "myapp_builds=$controller/builds"
  for var in $vars; do set -- "$@" -e "$var"; done
  if [ "$pull" = ansible-pull ]; then
    (cd "$tmp" && in_held_root ansible-pull -U "$tmp/repo" -d "$tmp/checkout" -c local -i localhost, "$@" playbook.yml)
  else
    (cd "$tmp" && in_held_root ansible-playbook -c local -i localhost, "$@" "$playbook")
  fi >"$tmp/pull.log" 2>&1 || {
    cat "$tmp/pull.log" >&2
    fail_later "$pull on $host did not succeed"
  }
  pull=ansible-playbook
done <"$tmp/pulled.hosts"
unset XDG_STATE_HOME
markdown line "$examples_readme" summary-run '^\./avx2check-summary ' >"$tmp/gather.sh" || exit 1
(cd "$tmp/gather" && sh -e "$tmp/gather.sh") >"$tmp/gathered" 2>&1 || fail_later "the README's gathering failed:"
sed 's/^/summary: /' "$tmp/gathered" >"$tmp/summary"
sed "s|^summary: every host: .*|summary: every host: $tmp/gather/avx2check-report.txt|" "$tmp/pulled.summary" |
  cmp -s - "$tmp/summary" || {
  fail_later "the README's gathering of the lines gave:"
  cat "$tmp/summary" >&2
}
expect_report "the lines gathered" "$tmp/pulled.report" "$tmp/gather/avx2check-report.txt"

ls -la /etc/ansible /usr/local/bin/myapp >"$tmp/machine_after" 2>&1
cmp -s "$tmp/machine_before" "$tmp/machine_after" ||
  fail_later "the test changed this machine's /etc/ansible or /usr/local/bin/myapp"
exit $status
