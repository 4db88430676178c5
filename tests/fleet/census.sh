#!/bin/sh
# examples/census/avx2check-census, read as the monitors read it: Debian's
# node_exporter, started here on 127.0.0.1 as Debian starts it, as the user
# prometheus, with only its textfile collector on the census's folder, is
# scraped after each run, and the feature file for
# Node Feature Discovery is checked byte for byte: the label's full name
# under an expiry time three days after the run. Each row runs the census
# first with a tool that says true (the built tool under qemu-x86_64 -cpu
# Haswell, lib/sh/qemu_model.sh) and then with the row's own (the built
# tool, emulated or not, or a stand-in of lib/sh/stand_in.sh's catalogue),
# so that a failed run must also take away the earlier answer; each run
# must replace the files (the old file, kept here under a second name, is
# left as it was) and leave no temporary file behind; a link to another
# file put at the temporary name is never written through. Every run is
# under umask 077 and in a time zone other than UTC. A small fleet's files,
# as collected, scraped and federated, are counted by
# avx2check-census-counts. Then the README's census line runs as written,
# in a private root (lib/sh/private_root.sh), and the census's systemd
# units are verified, the service's sandbox read by systemd-analyze
# security, the label's life set against the timer's period, and
# systemctl --root enables the timer under timers.target.
#
#   census.sh CENSUS_DIR README TOOL EXPLAIN
#
# CENSUS_DIR: examples/census. The units as its README installs them, with
# no manual page, are verified by that README's document test. EXPLAIN: the
# built avx2check-explain, beside the tool: node_exporter must serve one
# avx2check_missing line a missing requirement and the hypervisor's info
# line, for emulated processors and for a signature that needs escapes, and
# none from an explaining line that names a requirement it does not know,
# comes twice, comes from a failed run or gives another verdict, or whose
# strings are no JSON strings; and from a line with the level, vendor,
# brand and cause, their info lines and the level's NFD label.
# Exit status: 0 pass, 1 fail, 77 skipped (node_exporter, systemd-analyze,
# qemu-user, python3, unshare or root is not here).
set -u
census_dir=$1 readme=$2 tool=$3 explain=$4
helpers='verdict private_root stand_in qemu_model markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
census_script=$census_dir/avx2check-census
# The census as a hardened cron or a login shell may start it: under a
# umask that gives others nothing (its files must still be readable by
# node_exporter's user), and in a time zone other than UTC, five and a half
# hours ahead (its expiry time must still be UTC, as its Z says).
census() {
  (umask 077 && TZ=AVX-5:30 exec "$census_script" "$@")
}

require_tools systemd-analyze:systemd python3:python3 prometheus-node-exporter:prometheus-node-exporter
exporter=$found_tool
require_private_root
line=$(markdown fence "$readme" census-run sh) || exit 1

"$tool" >"$tmp/answer" 2>"$tmp/err"
expected_pick "$tmp/answer" $? "$tmp/err"

# The tools for --tool (and --explain), in $tools: the built tool (and
# avx2check-explain) itself, each on an emulated processor, and each
# stand-in a row names, made as it is first named.
tools=$tmp/tools
mkdir "$tools" || fail "cannot make $tools"
cp "$tool" "$tools/itself" || fail "cannot copy $tool"
model_wrapper "$tools/haswell" Haswell "$tools/itself"
model_wrapper "$tools/nehalem" Nehalem "$tools/itself"
needs() {  # needs NAME...: each $tools/NAME, a stand-in that behaves as NAME unless it is there
  for _name do
    [ -f "$tools/$_name" ] || stand_in "$tools/$_name" "$_name"
  done
}

# One row a run. "tool": a tool above, or a behaviour of the catalogue.
# "metrics": what node_exporter serves of the census, up and compatible ("-":
# no avx2check_compatible). "feature": the label's value in the feature file
# ("-": no file); "by_the_tool" is what the built tool says on this machine.
# "why": the reason avx2check_unanswered_info gives, "_" for a space ("-":
# no such line).
rows='
# tool          metrics         feature       why
  itself        by_the_tool     by_the_tool   -
  nehalem       1,0             false         -
  fails         0,-             -             exit_status_1
  true_exit_3   0,-             -             exit_status_3
  junk          0,-             -             not_its_line
  nothing       0,-             -             nothing_printed
  true_twice    0,-             -             not_its_line
  missing       0,-             -             no_tool
'
table_rows "$rows" "$tmp/rows"

textfiles=$tmp/textfiles features=$tmp/features
nl='
'
# node_exporter runs as Debian runs it, as the user prometheus, which must
# be able to read what the census writes: the scratch folder is open to it.
id prometheus >/dev/null 2>&1 || skip "no user prometheus (Debian's prometheus-node-exporter makes it)"
mkdir "$textfiles" && chmod 0711 "$tmp" && chmod 0755 "$textfiles" || fail "cannot make $textfiles"

# node_exporter on a free port, asked for by binding port 0; another program
# could take it before node_exporter does, so a few ports are tried.
for _ in 1 2 3; do
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])') ||
    fail "cannot find a free port"
  setpriv --reuid=prometheus --regid=prometheus --init-groups "$exporter" --web.listen-address="127.0.0.1:$port" --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$textfiles" >"$tmp/exporter.log" 2>&1 &
  pid=$!
  cleanup="kill $pid 2>/dev/null; wait $pid 2>/dev/null"
  tries=0
  until python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=2)' \
    "http://127.0.0.1:$port/metrics" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || break
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 100 ] && break
  eval "$cleanup"
  cleanup='' pid=''
done
[ -n "$pid" ] || {
  cat "$tmp/exporter.log" >&2
  fail "node_exporter did not start listening on 127.0.0.1"
}
echo "node_exporter $pid listens on 127.0.0.1:$port"

scrape() {  # the census's lines of /metrics, and node_exporter's error for the folder, in $tmp/scraped
  python3 -c 'import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=10).read().decode())' \
    "http://127.0.0.1:$port/metrics" >"$tmp/metrics" || fail "cannot scrape node_exporter"
  grep -E '^(avx2check_|node_textfile_scrape_error )' "$tmp/metrics" >"$tmp/scraped"
}

# feature_problem FILE VALUE EARLIEST LATEST: nothing when FILE is the
# feature file of the label's VALUE written by a run between the times
# EARLIEST and LATEST (seconds since 1970): the expiry directive, three days
# after the run, then the label's full name. What is wrong otherwise.
feature_problem() {
  expiry=$(sed -n '1s/^# +expiry-time=\([0-9]\{4\}-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]Z\)$/\1/p' "$1")
  if [ -z "$expiry" ] ||
    ! printf '# +expiry-time=%s\nfeature.node.kubernetes.io/avx2_compatible=%s\n' "$expiry" "$2" | cmp -s - "$1"; then
    echo "the feature file is not the expiry line and feature.node.kubernetes.io/avx2_compatible=$2, byte for byte: $(od -c "$1" | head -n 6)"
    return
  fi
  written=$(($(date -u -d "$expiry" +%s) - 259200))
  [ "$written" -ge "$3" ] && [ "$written" -le "$4" ] ||
    echo "the feature file expires at $expiry, not three days after the run (between $(date -u -d "@$3") and $(date -u -d "@$4"))"
}

run_census() {  # run_census TOOL: the census with that tool, on the two folders; its times in $started, $ended
  started=$(date -u +%s)
  needs "$1"
  census --tool "$tools/$1" --textfile-dir "$textfiles" --feature-dir "$features" 2>"$tmp/census.err"
  census_status=$?
  ended=$(date -u +%s)
  [ "$census_status" = 0 ] || fail_later "$1: the census exited with $census_status: $(cat "$tmp/census.err")"
}

while read -r row_tool metrics feature why; do
  if [ "$metrics" = by_the_tool ]; then
    if [ "$verdict" = true ]; then metrics=1,1; else metrics=1,0; fi
    feature=$verdict
  fi
  run_census haswell
  # The files of the run before, kept under second names: a run must
  # replace them, not write into them.
  ln "$textfiles/avx2check.prom" "$tmp/old.prom" && ln "$features/avx2check" "$tmp/old.feature" ||
    fail "$row_tool: the census with the Haswell stand-in did not write both files"
  cp "$tmp/old.prom" "$tmp/old.prom.bytes" && cp "$tmp/old.feature" "$tmp/old.feature.bytes" ||
    fail "cannot copy the files of the census"
  run_census "$row_tool"

  # In node_exporter's order: by name.
  {
    [ "${metrics#*,}" = - ] || echo "avx2check_compatible ${metrics#*,}"
    [ "$why" = - ] || echo "avx2check_unanswered_info{reason=\"$(echo "$why" | tr _ ' ')\"} 1"
    echo "avx2check_up ${metrics%,*}"
    echo "node_textfile_scrape_error 0"
  } >"$tmp/expected"
  scrape
  if ! cmp -s "$tmp/scraped" "$tmp/expected"; then
    fail_later "$row_tool: node_exporter serves, of the census:"
    cat "$tmp/scraped" "$tmp/exporter.log" >&2
    echo "where it must serve:" >&2
    cat "$tmp/expected" >&2
  elif [ "$feature" = - ] && [ -e "$features/avx2check" ]; then
    fail_later "$row_tool: the feature file is left, holding: $(cat "$features/avx2check")"
  elif [ "$feature" != - ] && problem=$(feature_problem "$features/avx2check" "$feature" "$started" "$ended") &&
    [ -n "$problem" ]; then
    fail_later "$row_tool: $problem"
  elif ! cmp -s "$tmp/old.prom" "$tmp/old.prom.bytes" || ! cmp -s "$tmp/old.feature" "$tmp/old.feature.bytes"; then
    fail_later "$row_tool: the census wrote into the files of the run before, in place of replacing them"
  elif [ "$feature" != - ] && [ "$(stat -c %a "$features/avx2check")" != 644 ]; then
    fail_later "$row_tool: the feature file has mode $(stat -c %a "$features/avx2check"), not 644: NFD's worker may not run as root"
  elif [ -n "$(find "$textfiles" "$features" -name '.*')" ]; then
    fail_later "$row_tool: the census left a temporary file: $(ls -A "$textfiles" "$features")"
  else
    if [ "$feature" = - ]; then feature="no feature file"; else feature="$(tr '\n' ' ' <"$features/avx2check")"; fi
    echo "$row_tool: $(tr '\n' ' ' <"$tmp/scraped")and $feature"
  fi
  rm -f "$tmp/old.prom" "$tmp/old.feature"
done <"$tmp/rows"

# avx2check-explain: beside avx2check's lines, what it finds missing and the
# hypervisor, only from a well-formed line with avx2check's verdict. Each
# row: the tool, the explaining one, and the lines node_exporter serves of
# the census beyond avx2check_up ("-": none; each line's " 1" written
# "_1"), compared in sorted order.
cp "$explain" "$tools/explain_itself" || fail "cannot copy $explain"
model_wrapper "$tools/no_avx2" Haswell,-avx2 "$tools/itself"
model_wrapper "$tools/explain_no_avx2" Haswell,-avx2 "$tools/explain_itself"
model_wrapper "$tools/explain_nehalem" Nehalem "$tools/explain_itself"
tcg='avx2check_hypervisor_info{signature="TCGTCGTCGTCG"} 1'
# Explaining lines whose signature is no JSON string, as bytes: a raw
# quote, a lone backslash inside and at the end, a control byte. None may
# add a line, and node_exporter must still read the whole file.
explaining() {  # explaining NAME LINE: $tools/NAME prints LINE, its bytes as they are, and a line feed
  printf '%s\n' "$2" >"$tools/$1.line" &&
    printf '#!/bin/sh\nexec cat %s\n' "'$tools/$1.line'" >"$tools/$1" && chmod 0755 "$tools/$1" ||
    fail "cannot write $tools/$1"
}
explaining_line() {  # explaining_line NAME SIGNATURE: $tools/NAME prints avx2check-explain's line with that signature
  explaining "$1" "{\"avx2_compatible\":false,\"missing\":[\"XCR0.AVX\"],\"hypervisor\":\"$2\"}"
}
explaining_line explain_raw_quote 'KVM"KVM'
explaining_line explain_lone_backslash 'KVM\qKVM'
explaining_line explain_trailing_backslash 'KVMKVM\'
explaining_line explain_control_byte "KVM$(printf '\001')KVM"
# The line with the level, the vendor, the brand and the cause after the
# first three keys: each of the four as an info line, the level also as a
# second label of the feature file; and lines whose four are wrong.
false_start='{"avx2_compatible":false,"missing":["AVX2"],"hypervisor":"KVMKVMKVM"'
explaining explain_v2_kvm "$false_start"',"level":"x86-64-v2","vendor":"GenuineIntel","brand":"Common KVM processor","cause":"hypervisor"}'
explaining explain_v4_true '{"avx2_compatible":true,"missing":[],"hypervisor":null,"level":"x86-64-v4","vendor":"AuthenticAMD","brand":"AMD EPYC 9654 96-Core Processor","cause":null}'
explaining explain_os_escapes '{"avx2_compatible":false,"missing":["XCR0.AVX"],"hypervisor":null,"level":"x86-64-v2","vendor":"Genuine\"Intel","brand":"a\"b\\c\u0001","cause":"os"}'
explaining explain_no_level_no_brand '{"avx2_compatible":false,"missing":["AVX"],"hypervisor":null,"level":null,"vendor":"CyrixInstead","brand":null,"cause":"processor"}'
explaining explain_true_with_cause '{"avx2_compatible":true,"missing":[],"hypervisor":null,"level":"x86-64-v3","vendor":"GenuineIntel","brand":"x","cause":"os"}'
explaining explain_false_without_cause "$false_start"',"level":"x86-64-v2","vendor":"GenuineIntel","brand":"x","cause":null}'
explaining explain_unknown_level "$false_start"',"level":"x86-64-v5","vendor":"GenuineIntel","brand":"x","cause":"hypervisor"}'
explaining explain_unknown_cause "$false_start"',"level":"x86-64-v2","vendor":"GenuineIntel","brand":"x","cause":"bios"}'
explaining explain_keys_reordered "$false_start"',"vendor":"GenuineIntel","level":"x86-64-v2","brand":"x","cause":"hypervisor"}'
explaining explain_cause_left_out "$false_start"',"level":"x86-64-v2","vendor":"GenuineIntel","brand":"x"}'
explaining explain_vendor_raw_quote "$false_start"',"level":"x86-64-v2","vendor":"Genuine"Intel","brand":"x","cause":"hypervisor"}'
while IFS='|' read -r row_tool explaining lines level; do
  set -f
  # shellcheck disable=SC2086 # the row's lines, one a word
  [ "$lines" = - ] && set -- || set -- $lines
  set +f
  {
    echo "avx2check_up 1"
    echo "node_textfile_scrape_error 0"
    for serves in "$@"; do
      case $serves in
        tcg) echo "$tcg" ;;
        *) printf '%s 1\n' "${serves%_1}" | tr '~' ' ' ;;
      esac
    done
  } | LC_ALL=C sort >"$tmp/expected"
  needs "$row_tool" "$explaining"
  census --tool "$tools/$row_tool" --explain "$tools/$explaining" --textfile-dir "$textfiles" --feature-dir "$features" \
    2>"$tmp/census.err" || fail_later "$row_tool, $explaining: the census exited with $?: $(cat "$tmp/census.err")"
  scrape
  grep -v '^avx2check_compatible ' "$tmp/scraped" | LC_ALL=C sort >"$tmp/served"
  served_level=$(sed -n 's/^feature\.node\.kubernetes\.io\/x86_64_level=//p' "$features/avx2check")
  if [ "$served_level" != "${level:--}" ] && ! { [ -z "$served_level" ] && [ "${level:--}" = - ]; }; then
    fail_later "$row_tool, $explaining: the feature file holds $(tr '\n' ' ' <"$features/avx2check"), where its level must be ${level:--}"
  elif cmp -s "$tmp/served" "$tmp/expected"; then
    echo "$row_tool, $explaining: $(tr '\n' ' ' <"$tmp/served")"
  else
    fail_later "$row_tool, $explaining: node_exporter serves, of the census:"
    cat "$tmp/served" "$tmp/exporter.log" >&2
    echo "where it must serve:" >&2
    cat "$tmp/expected" >&2
  fi
done <<ROWS
no_avx2|explain_no_avx2|avx2check_missing{requirement="AVX2"}_1 tcg avx2check_level_info{level="x86-64-v2"}_1 avx2check_cause_info{cause="hypervisor"}_1 avx2check_processor_info{brand="Intel~Core~Processor~(Haswell)",vendor="GenuineIntel"}_1|x86-64-v2
nehalem|explain_nehalem|avx2check_missing{requirement="AVX"}_1 avx2check_missing{requirement="AVX2"}_1 avx2check_missing{requirement="BMI1"}_1 avx2check_missing{requirement="BMI2"}_1 avx2check_missing{requirement="F16C"}_1 avx2check_missing{requirement="FMA"}_1 avx2check_missing{requirement="LZCNT"}_1 avx2check_missing{requirement="MOVBE"}_1 avx2check_missing{requirement="XSAVE"}_1 avx2check_missing{requirement="OSXSAVE"}_1 avx2check_missing{requirement="XCR0.SSE"}_1 avx2check_missing{requirement="XCR0.AVX"}_1 tcg avx2check_level_info{level="x86-64-v2"}_1 avx2check_cause_info{cause="hypervisor"}_1 avx2check_processor_info{brand="Intel~Core~i7~9xx~(Nehalem~Class~Core~i7)",vendor="GenuineIntel"}_1|x86-64-v2
haswell|explain_no_avx2|-
false_line|explain_escapes|avx2check_missing{requirement="XCR0.AVX"}_1 avx2check_hypervisor_info{signature="a\"b\\\\c\\\\u0001"}_1
false_line|explain_disagrees|-
false_line|explain_v2_kvm|avx2check_missing{requirement="AVX2"}_1 avx2check_hypervisor_info{signature="KVMKVMKVM"}_1 avx2check_level_info{level="x86-64-v2"}_1 avx2check_cause_info{cause="hypervisor"}_1 avx2check_processor_info{brand="Common~KVM~processor",vendor="GenuineIntel"}_1|x86-64-v2
true_line|explain_v4_true|avx2check_level_info{level="x86-64-v4"}_1 avx2check_processor_info{brand="AMD~EPYC~9654~96-Core~Processor",vendor="AuthenticAMD"}_1|x86-64-v4
false_line|explain_os_escapes|avx2check_missing{requirement="XCR0.AVX"}_1 avx2check_level_info{level="x86-64-v2"}_1 avx2check_cause_info{cause="os"}_1 avx2check_processor_info{brand="a\"b\\\\c\\\\u0001",vendor="Genuine\"Intel"}_1|x86-64-v2
false_line|explain_no_level_no_brand|avx2check_missing{requirement="AVX"}_1 avx2check_cause_info{cause="processor"}_1 avx2check_processor_info{vendor="CyrixInstead"}_1|-
true_line|explain_true_with_cause|-|-
false_line|explain_false_without_cause|-|-
false_line|explain_unknown_level|-|-
false_line|explain_unknown_cause|-|-
false_line|explain_keys_reordered|-|-
false_line|explain_cause_left_out|-|-
false_line|explain_vendor_raw_quote|-|-
false_line|explain_raw_quote|-
false_line|explain_lone_backslash|-
false_line|explain_trailing_backslash|-
false_line|explain_control_byte|-
false_line|explain_unknown_name|-
false_line|explain_two_lines|-
false_line|explain_fails|-
false_line|missing|-
ROWS

# An empty folder skips its output.
rm -rf "$textfiles" "$features"
mkdir "$textfiles" || fail "cannot make $textfiles"
census --tool "$tools/haswell" --textfile-dir '' --feature-dir "$features" 2>"$tmp/census.err" ||
  fail_later "the census with --textfile-dir '' exited with $?"
[ -z "$(ls -A "$textfiles")" ] && [ -f "$features/avx2check" ] ||
  fail_later "--textfile-dir '': the census wrote $(ls -A "$textfiles") and $(ls -A "$features" 2>&1)"

# A file already at the temporary name, a link to another file, is never
# written into: the census is started with its process id known (it
# becomes that of the shell that waits here), the link put there first.
echo "the file of another" >"$tmp/another"
cp "$tmp/another" "$tmp/another.bytes" && mkfifo "$tmp/go" || fail "cannot make the links' files"
# shellcheck disable=SC2016 # expanded by the inner shell
sh -c 'echo $$ >"$1" && read -r _ <"$2" && shift 2 && exec "$@"' sh "$tmp/census.pid" "$tmp/go" \
  "$census_script" --tool "$tools/haswell" --textfile-dir "$textfiles" --feature-dir '' 2>"$tmp/census.err" &
census_pid=$!
until [ -s "$tmp/census.pid" ]; do sleep 0.1; done
ln "$tmp/another" "$textfiles/.avx2check.prom.$(cat "$tmp/census.pid")" || fail "cannot link to $tmp/another"
echo go >"$tmp/go"
wait "$census_pid"
if cmp -s "$tmp/another" "$tmp/another.bytes"; then
  echo "a file at the temporary name is left as it was (the census: $(grep census "$tmp/census.err"))"
else
  fail_later "the census wrote into the file at its temporary name: it holds $(od -c "$tmp/another" | head -n 3)"
fi

# A fleet's counts (avx2check-census-counts): hosts whose census ran with
# the row's tool and explaining tool, their files as collected (the
# census's file), as scraped (node_exporter's whole /metrics; h9 has no
# census file, and its scrape no census line) and as federated (every
# census line in one file, under the host's instance label).
counts=$census_dir/avx2check-census-counts
mkdir -p "$tmp/fleet/collected" "$tmp/fleet/scraped" || fail "cannot make the fleet's folders"
while read -r host row_tool explaining; do
  rm -f "$textfiles/avx2check.prom"
  if [ "$row_tool" != - ]; then
    needs "$row_tool" "$explaining"
    census --tool "$tools/$row_tool" --explain "$tools/$explaining" --textfile-dir "$textfiles" --feature-dir '' \
      2>/dev/null
  fi
  scrape
  cp "$tmp/metrics" "$tmp/fleet/scraped/$host" || fail "cannot keep $host's scrape"
  if [ -f "$textfiles/avx2check.prom" ]; then
    cp "$textfiles/avx2check.prom" "$tmp/fleet/collected/$host.prom"
    sed -n "/^avx2check_/{s/^\([a-z_0-9]*\){/\1{instance=\"$host\",/;s/^\([a-z_0-9]*\) /\1{instance=\"$host\"} /;p;}" \
      "$textfiles/avx2check.prom" >>"$tmp/fleet/federated"
  else
    cp "$tmp/metrics" "$tmp/fleet/collected/$host.prom"
  fi || fail "cannot keep $host's file"
done <<'HOSTS'
h1 haswell missing
h2 false_line explain_v2_kvm
h3 false_line explain_os_escapes
h4 true_line explain_v4_true
h5 fails missing
h6 missing missing
h7 false_line missing
h8 junk missing
h9 - -
HOSTS
fleet_counts='hosts: 9
answered true: 2 hosts
answered false: 3 hosts: AVX2: 1, XCR0.AVX: 1, unknown: 1
could not answer: 3 hosts: exit status 1: 1, no tool: 1, not its line: 1
no census: 1 host
by level: x86-64-v2: 2, x86-64-v4: 1, unknown: 2
by cause: hypervisor: 1, os: 1, unknown: 1'
for gathered in collected scraped federated; do
  expected=$fleet_counts
  [ "$gathered" != federated ] ||
    expected=$(printf '%s\n' "$fleet_counts" | sed 's/^hosts: 9$/hosts: 8/; s/^no census: 1 host$/no census: 0 hosts/')
  "$counts" "$tmp/fleet/$gathered" >"$tmp/counts" 2>&1
  counted=$?
  if [ "$counted" != 0 ] || [ "$(cat "$tmp/counts")" != "$expected" ]; then
    fail_later "avx2check-census-counts on the fleet's files, $gathered, exited $counted and printed:
$(cat "$tmp/counts")
where it must print:
$expected"
  else
    echo "avx2check-census-counts, $gathered: $(tr '\n' ';' <"$tmp/counts")"
  fi
done

kill "$pid" || fail_later "cannot stop node_exporter $pid"
wait "$pid" 2>/dev/null
cleanup=""

# The README's line, in a folder holding the census and the tool: the
# metrics it shows, and the feature file it wrote in the default folders.
echo "--- the README's line: $line"
readme_dir=$tmp/readme
mkdir "$readme_dir" && cp "$census_script" "$readme_dir/" && cp "$tool" "$readme_dir/avx2check" || fail "cannot make $readme_dir"
started=$(date -u +%s)
in_private_root "$readme_dir" : "$line" 'cat /etc/kubernetes/node-feature-discovery/features.d/avx2check' \
  >"$readme_dir/feature"
ended=$(date -u +%s)
if [ "$verdict" = true ]; then compatible=1; else compatible=0; fi
if [ ! -f "$readme_dir/status" ]; then
  cat "$readme_dir/err" >&2
  fail "cannot make a private root"
elif [ "$(cat "$readme_dir/status")" != 0 ]; then
  cat "$readme_dir/out" "$readme_dir/err" >&2
  fail_later "the README's census line exited with $(cat "$readme_dir/status")"
elif [ "$(grep '^avx2check_' "$readme_dir/out")" != "avx2check_up 1${nl}avx2check_compatible $compatible" ]; then
  fail_later "the README's census line showed, of the metrics: $(grep '^avx2check_' "$readme_dir/out")"
elif problem=$(feature_problem "$readme_dir/feature" "$verdict" "$started" "$ended") && [ -n "$problem" ]; then
  fail_later "the README's census line: $problem"
else
  echo "the README's line: avx2check_up 1, avx2check_compatible $compatible and $(tr '\n' ' ' <"$readme_dir/feature")"
fi

# The units, as installed: systemd-analyze verify in a root of their own
# that holds them, the census at the path they run, and systemd's own units.
# Anything it prints is a fault (an unknown key is only a warning).
root=$tmp/root
mkdir -p "$root/etc/systemd/system" "$root/usr/local/bin" "$root/usr/lib/systemd" &&
  cp "$census_dir/avx2check-census.service" "$census_dir/avx2check-census.timer" "$root/etc/systemd/system/" &&
  cp "$census_script" "$root/usr/local/bin/" && cp -R /usr/lib/systemd/system "$root/usr/lib/systemd/" ||
  fail "cannot make a root for the units"
systemd-analyze verify --root="$root" avx2check-census.service avx2check-census.timer \
  >"$tmp/verify" 2>&1
verified=$?
if [ "$verified" != 0 ] || [ -s "$tmp/verify" ]; then
  cat "$tmp/verify" >&2
  fail_later "systemd-analyze verify exited with $verified, and printed the above"
else
  echo "systemd-analyze verify: the units are sound"
fi
# The service's sandbox, as systemd reads it: the file system read-only
# but for the census's two folders (the defaults its README documents), no
# privilege to gain, and systemd-analyze security's exposure, offline, 1.0
# at most (its scale runs from 0, the safest, to 10).
service=$census_dir/avx2check-census.service
writable=$(sed -n 's/^ReadWritePaths=//p' "$service" | tr ' ' '\n' | sed 's/^-//' | grep . | LC_ALL=C sort | tr '\n' ' ')
if [ "$writable" != "/etc/kubernetes/node-feature-discovery/features.d /var/lib/prometheus/node-exporter " ]; then
  fail_later "the service may write $writable, not the census's two folders alone"
elif [ "$(sed -n 's/^ProtectSystem=//p' "$service")" != strict ] ||
  [ "$(sed -n 's/^NoNewPrivileges=//p' "$service")" != yes ]; then
  fail_later "the service does not say ProtectSystem=strict and NoNewPrivileges=yes: only its user's permissions hold it"
elif ! systemd-analyze security --offline=true --threshold=10 --root="$root" avx2check-census.service \
  >"$tmp/security" 2>&1; then
  grep -E '✗|Overall' "$tmp/security" >&2
  fail_later "systemd-analyze security finds the service exposed above 1.0"
else
  echo "the service: exposure $(sed -n 's/.*Overall exposure level.*: \([0-9.]* [A-Z]*\).*/\1/p' "$tmp/security"); it writes $writable"
fi

# The label's life against the timer: a run may be missed (the host down
# at the time) and the one after come late, by the timer's randomized
# delay and its accuracy, and the label must still not have expired. The
# life is measured on a run; the period is the longest gap between the
# timer's elapses by systemd's own reading of each OnCalendar=.
timer=$census_dir/avx2check-census.timer
started=$(date -u +%s)
census --tool "$tools/haswell" --textfile-dir '' --feature-dir "$features" 2>"$tmp/census.err" ||
  fail_later "the census exited with $?: $(cat "$tmp/census.err")"
expiry=$(sed -n 's/^# +expiry-time=//p' "$features/avx2check")
life=$(($(date -u -d "${expiry:-1970-01-01}" +%s) - started))
sed -n 's/^OnCalendar=//p' "$timer" >"$tmp/calendars"
[ -s "$tmp/calendars" ] || fail_later "the timer has no OnCalendar=: nothing starts the census after boot"
while read -r calendar; do
  TZ=UTC systemd-analyze calendar --iterations=30 "$calendar" ||
    fail_later "systemd-analyze calendar cannot read OnCalendar=$calendar"
done <"$tmp/calendars" | sed -n 's/^ *\(Next elapse\|Iter\. #[0-9]*\|Iteration #[0-9]*\): //p' |
  while read -r elapse; do date -u -d "$elapse" +%s; done | sort -n >"$tmp/elapses"
period=$(awk 'NR > 1 && $1 - last > gap { gap = $1 - last } { last = $1 } END { print gap + 0 }' "$tmp/elapses")
timespan() {  # timespan KEY DEFAULT: the timer's KEY= in seconds
  _span=$(sed -n "s/^$1=//p" "$timer" | tail -n 1)
  systemd-analyze timespan "${_span:-$2}" | sed -n 's/^ *μs: //p' | awk '{ print int($1 / 1000000) }'
}
delay=$(timespan RandomizedDelaySec 0) accuracy=$(timespan AccuracySec 1min)
if [ "$period" -le 0 ] || [ -z "$delay" ] || [ -z "$accuracy" ]; then
  fail_later "cannot tell the timer's period ($period s), delay ($delay s) or accuracy ($accuracy s)"
elif [ $((2 * period + delay + accuracy)) -gt "$life" ]; then
  fail_later "the label lives $life s, less than two of the timer's periods ($period s) and its delay ($delay s) and accuracy ($accuracy s): a late run finds it gone"
else
  echo "the label lives $life s; two periods of the timer, its delay and accuracy: $((2 * period + delay + accuracy)) s"
fi
# Enabled as the README says, the timer starts at boot: systemctl makes the
# link under timers.target, and exits 0 without making it when the timer
# has no [Install] to say where.
systemctl --root="$root" enable avx2check-census.timer >"$tmp/enable" 2>&1 || {
  cat "$tmp/enable" >&2
  fail_later "systemctl --root enable avx2check-census.timer exited with $?"
}
link=$root/etc/systemd/system/timers.target.wants/avx2check-census.timer
if [ "$(readlink "$link")" = /etc/systemd/system/avx2check-census.timer ]; then
  echo "systemctl enable: timers.target wants the timer"
else
  fail_later "systemctl enable avx2check-census.timer made no link under timers.target.wants: $(cat "$tmp/enable")"
fi
exit $status
