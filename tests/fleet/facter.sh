#!/bin/sh
# The tool as an external fact of Facter, as the README shows it: its line
# (README.md's part facter-fact), taken from README.md and run as written, on a
# host with no folder of facts, must print the fact, and Facter must read it
# as the boolean fact avx2_compatible (not the string "true" or "false"). Run
# with the tool on this machine, and with a wrapper that runs it under
# qemu-user (lib/sh/qemu_model.sh) on an emulated processor of each answer.
# The README's removal line (its part facter-removal) must leave no fact and no
# /etc/facter.
#
# The line installs into /etc/facter: it runs in a private root
# (lib/sh/private_root.sh) with no /etc/facter, so that this machine's own is
# never touched.
#
#   facter.sh README TOOL
#
# Exit status: 0 pass, 1 fail, 77 skipped (Facter, qemu-user, unshare or root
# is not here).
set -u
readme=$1 tool=$2
helpers='verdict private_root qemu_model markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"


require_tools facter:facter
require_private_root

line=$(markdown fence "$readme" facter-fact sh) || exit 1
echo "the README's line: $line"

"$tool" >"$tmp/answer" 2>"$tmp/err"
expected_pick "$tmp/answer" $? "$tmp/err"
cp "$tool" "$tmp/tool" || fail "cannot copy $tool"
ls -la /etc/facter >"$tmp/etc_before" 2>&1

# processor        fact
# this_machine is plumbing, not a verdict: the tool run unemulated by the
# README's line, expected to give whatever it answers on this machine;
# the emulated rows, each with a known answer, carry the verdicts.
rows='
  this_machine     by_the_tool
  Haswell          true
  Nehalem          false
'
table_rows "$rows" "$tmp/rows"
while read -r processor expected; do
  # The folder the line runs in: the tool (or its wrapper) as avx2check.
  row=$tmp/$processor
  mkdir "$row" || fail "cannot make $row"
  if [ "$processor" = this_machine ]; then
    cp "$tool" "$row/avx2check" && chmod 0755 "$row/avx2check" || fail "cannot copy $tool"
    expected=$verdict
  else
    model_wrapper "$row/avx2check" "$processor" "$tmp/tool"
  fi
  in_private_root "$row" 'rm -rf /etc/facter' "$line" 'facter --json avx2_compatible 2>>err' >"$row/json"
  printf '{\n  "avx2_compatible": %s\n}\n' "$expected" >"$tmp/expected"
  if [ ! -f "$row/status" ]; then
    cat "$row/err" >&2
    fail "cannot make a private root"
  elif [ "$(cat "$row/status")" != 0 ]; then
    cat "$row/err" >&2
    fail_later "$processor: the README's line exited with $(cat "$row/status")"
  elif [ "$(cat "$row/out")" != "$expected" ]; then
    fail_later "$processor: the README's line printed \"$(cat "$row/out")\", not $expected"
    cat "$row/err" >&2
  elif ! cmp -s "$row/json" "$tmp/expected"; then
    fail_later "$processor: expected the boolean fact $expected, facter --json gave:"
    cat "$row/json" "$row/err" >&2
  else
    echo "$processor: the README's line printed $expected, the boolean fact"
  fi
done <"$tmp/rows"

# The README's removal after its line: no fact, and no /etc/facter, which
# the line made.
removal=$(markdown fence "$readme" facter-removal sh) || exit 1
echo "the README's removal: $removal"
row=$tmp/removal
mkdir "$row" && cp "$tool" "$row/avx2check" || fail "cannot make $row"
in_private_root "$row" 'rm -rf /etc/facter' "$line >/dev/null && $removal" \
  'ls -A /etc/facter 2>&1; facter avx2_compatible 2>>err' >"$row/left"
if [ "$(cat "$row/status" 2>/dev/null)" != 0 ]; then
  cat "$row/err" >&2
  fail_later "the README's line and removal exited with $(cat "$row/status" 2>/dev/null)"
elif [ "$(cat "$row/left")" != "ls: cannot access '/etc/facter': No such file or directory" ]; then
  fail_later "after the README's removal, /etc/facter and the fact are: $(cat "$row/left")"
else
  echo "the README's removal: no /etc/facter, no fact"
fi

ls -la /etc/facter >"$tmp/etc_after" 2>&1
cmp -s "$tmp/etc_before" "$tmp/etc_after" || fail_later "the test changed this machine's /etc/facter"
exit $status
