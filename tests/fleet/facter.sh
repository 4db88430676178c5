#!/bin/sh
# The tool as an external fact of Facter, as the README shows it: its line
# under "Across many machines", taken from README.md and run as written, on a
# host with no folder of facts, must print the fact, and Facter must read it
# as the boolean fact avx2_compatible (not the string "true" or "false"). Run
# with the tool on this machine, and with a stand-in that runs it under
# qemu-user on an emulated processor of each answer.
#
# The line installs into /etc/facter: each run is in a private mount
# namespace (unshare -m, which takes root) where /etc is an overlay whose
# changes go to a tmpfs, and /etc/facter is removed, so that this machine's
# own /etc is never touched.
#
#   facter.sh README TOOL
#
# Exit status: 0 pass, 1 fail, 77 skipped (Facter, qemu-user or root is not
# here).
set -u
readme=$1 bin=$2
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
# shellcheck source=SCRIPTDIR/../lib/verdict.sh
. "$(dirname "$0")/../lib/verdict.sh"

command -v facter >/dev/null || skip "facter (Debian's facter) is not installed"
qemu=$(command -v qemu-x86_64) || skip "qemu-x86_64 (Debian's qemu-user) is not installed"
command -v unshare >/dev/null || skip "unshare (Debian's util-linux) is not installed"
[ "$(id -u)" = 0 ] || skip "a private mount namespace over /etc takes root"

# The README's line: the one in its "Across many machines" section that runs
# facter.
line=$(sed -n '/^### Across many machines/,/^#/p' "$readme" | grep '^install .*facter avx2_compatible')
[ "$(printf '%s\n' "$line" | grep -c .)" = 1 ] ||
  fail "$readme: no single line that runs facter under \"Across many machines\": $line"
echo "the README's line: $line"

"$bin" >"$tmp/answer" 2>"$tmp/err"
expected_pick "$tmp/answer" $? "$tmp/err"
cp "$bin" "$tmp/tool" || fail "cannot copy $bin"
ls -la /etc/facter >"$tmp/etc_before" 2>&1

# processor        fact
rows='
  this_machine     by_the_tool
  Haswell          true
  Nehalem          false
'
printf '%s\n' "$rows" | grep . >"$tmp/rows"
while read -r processor expected; do
  # The folder the line runs in: the tool (or its stand-in) as avx2check.
  # Its folder ns holds the overlay's tmpfs in the namespace.
  row=$tmp/$processor
  mkdir "$row" "$row/ns" || fail "cannot make $row"
  if [ "$processor" = this_machine ]; then
    cp "$bin" "$row/avx2check"
    expected=$verdict
  else
    printf "#!/bin/sh\nexec '%s' -cpu '%s' '%s'\n" "$qemu" "$processor" "$tmp/tool" >"$row/avx2check"
  fi
  chmod 0755 "$row/avx2check"
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare -m sh -c '
    set -e
    mount -t tmpfs avx2check-test "$1/ns"
    mkdir "$1/ns/upper" "$1/ns/work"
    mount -t overlay avx2check-test -o "lowerdir=/etc,upperdir=$1/ns/upper,workdir=$1/ns/work" /etc
    rm -rf /etc/facter
    cd "$1"
    set +e
    sh -c "$2" >"$1/out" 2>"$1/err"
    echo $? >"$1/status"
    facter --json avx2_compatible >"$1/json" 2>>"$1/err"
  ' sh "$row" "$line" 2>"$tmp/unshare.err"
  printf '{\n  "avx2_compatible": %s\n}\n' "$expected" >"$tmp/expected"
  if [ ! -f "$row/status" ]; then
    cat "$tmp/unshare.err" >&2
    fail "cannot make a private mount namespace with /etc as an overlay"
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

ls -la /etc/facter >"$tmp/etc_after" 2>&1
cmp -s "$tmp/etc_before" "$tmp/etc_after" || fail_later "the test changed this machine's /etc/facter"
exit $status
