#!/bin/sh
# The tool as an external fact of Facter, as the README shows it: dropped,
# executable, into a folder of external facts, it gives the boolean fact
# avx2_compatible (not the string "true" or "false"). Run on this machine, and
# under qemu-user on an emulated processor of each answer.
#
#   facter.sh TOOL
#
# Exit status: 0 pass, 1 fail, 77 skipped (Facter or qemu-user is not here).
set -u
bin=$1
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
# shellcheck source=SCRIPTDIR/../lib/verdict.sh
. "$(dirname "$0")/../lib/verdict.sh"

command -v facter >/dev/null || skip "facter (Debian's facter) is not installed"
qemu=$(command -v qemu-x86_64) || skip "qemu-x86_64 (Debian's qemu-user) is not installed"

"$bin" >"$tmp/answer" 2>"$tmp/err"
expected_pick "$tmp/answer" $? "$tmp/err"
cp "$bin" "$tmp/avx2check" || fail "cannot copy $bin"

# processor        fact
# this_machine is plumbing, not a verdict: the tool run unemulated, as the
# README drops it in, expected to give whatever it answers on this machine;
# the emulated rows, each with a known answer, carry the verdicts.
rows='
  this_machine     by_the_tool
  Haswell          true
  Nehalem          false
'
printf '%s\n' "$rows" | grep . >"$tmp/rows"
while read -r processor expected; do
  facts=$tmp/facts.d
  rm -rf "$facts"
  mkdir "$facts"
  if [ "$processor" = this_machine ]; then
    cp "$bin" "$facts/avx2check"
    expected=$verdict
  else
    printf "#!/bin/sh\nexec '%s' -cpu '%s' '%s'\n" "$qemu" "$processor" "$tmp/avx2check" >"$facts/avx2check"
  fi
  chmod 0755 "$facts/avx2check"
  facter --json --external-dir "$facts" avx2_compatible >"$tmp/out" 2>"$tmp/err"
  got_status=$?
  printf '{\n  "avx2_compatible": %s\n}\n' "$expected" >"$tmp/expected"
  if [ "$got_status" != 0 ]; then
    cat "$tmp/err" >&2
    fail_later "$processor: facter exited with $got_status"
  elif ! cmp -s "$tmp/out" "$tmp/expected"; then
    fail_later "$processor: expected the boolean fact $expected, facter --json gave:"
    cat "$tmp/out" "$tmp/err" >&2
  else
    echo "$processor: avx2_compatible is the boolean $expected"
  fi
done <"$tmp/rows"
exit $status
