#!/bin/sh
# Runs avx2check-explain on a processor emulated by qemu-x86_64 -cpu MODEL:
# its line must parse as JSON, its verdict must be avx2check's on the same
# processor, its list must be MISSING, what the model lacks, and the
# hypervisor must be qemu's own (TCG's signature), the level LEVEL, and the
# cause, on a false answer, "hypervisor". The same model once more with
# -hypervisor (leaf 1 says no hypervisor is there) gives the same line but
# for a null hypervisor and the cause "processor". The list is read once
# more, independently of the probe, from the raw CPUID words that glibc's
# loader prints on the same emulated processor (loader_missing.py).
#
#   explain.sh EXPLAIN TOOL MODEL LEVEL MISSING   (MISSING: names joined by commas, or -)
#
# Exit status: 0 pass, 1 fail, 77 skipped (qemu-user or python3 is not here).
set -u
explain=$1 tool=$2 model=$3 expected_level=$4 expected=$5
[ "$expected" = - ] && expected=

helpers='verdict qemu_model'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools python3:python3

model_verdict "$model"
on_model "$model" "$explain" >"$tmp/explain" 2>"$tmp/err" </dev/null
expect_quiet_success $? "$tmp/err"
echo "qemu -cpu $model: $(cat "$tmp/explain")"
# fields FILE: the members of the line in FILE, one a line, into $tmp/fields.
fields() {
  python3 -c '
import json, sys
line = open(sys.argv[1], "rb").read()
if not line.endswith(b"\n") or line.count(b"\n") != 1:
    sys.exit("not one line ended by LF")
d = json.loads(line.decode("ascii"))
if list(d) != ["avx2_compatible", "missing", "hypervisor", "level", "vendor", "brand", "cause"]:
    sys.exit("members %s" % list(d))
print("true" if d["avx2_compatible"] is True else "false" if d["avx2_compatible"] is False else "neither")
print(",".join(d["missing"]))
for key in "hypervisor", "level", "cause":
    print("null" if d[key] is None else d[key])
' "$1" >"$tmp/fields" || fail "avx2check-explain's line is not the JSON object it should be"
}
fields "$tmp/explain"
{
  read -r compatible
  read -r missing
  read -r hypervisor
  read -r level
  read -r cause
} <"$tmp/fields"
[ "$compatible" = "$verdict" ] || fail_later "avx2_compatible is $compatible, but avx2check says $verdict on $model"
[ "$missing" = "$expected" ] || fail_later "missing is [$missing], but $model lacks [$expected]"
[ "$hypervisor" = TCGTCGTCGTCG ] || fail_later "hypervisor is $hypervisor, not qemu's TCGTCGTCGTCG"
[ "$level" = "$expected_level" ] || fail_later "level is $level on $model, not $expected_level"
# Under qemu-user the OS state is the model's: what is missing is the
# model's own, which a hypervisor chose, or with no hypervisor, the
# processor's.
case $verdict in
  true) expected_cause=null no_hypervisor_cause=null ;;
  *) expected_cause=hypervisor no_hypervisor_cause=processor ;;
esac
[ "$cause" = "$expected_cause" ] || fail_later "cause is $cause on $model, not $expected_cause"

on_model "$model,-hypervisor" "$explain" >"$tmp/bare" 2>"$tmp/err" </dev/null
expect_quiet_success $? "$tmp/err"
echo "qemu -cpu $model,-hypervisor: $(cat "$tmp/bare")"
sed "s/\"hypervisor\":\"TCGTCGTCGTCG\"/\"hypervisor\":null/; s/\"cause\":\"hypervisor\"/\"cause\":\"$no_hypervisor_cause\"/" \
  "$tmp/explain" >"$tmp/bare-expected"
cmp -s "$tmp/bare" "$tmp/bare-expected" ||
  fail_later "without the hypervisor bit, the line is not $(cat "$tmp/bare-expected")"
fields "$tmp/bare"
sed -n 3p "$tmp/fields" | grep -qx null || fail_later "a hypervisor is named on $model,-hypervisor"

loader=/lib64/ld-linux-x86-64.so.2
require_tools "$loader:libc6"
on_model "$model" "$loader" --list-diagnostics >"$tmp/diagnostics" 2>/dev/null
python3 "$(dirname "$0")/loader_missing.py" "$tmp/diagnostics" >"$tmp/loader" ||
  fail "the loader gave no CPUID words on $model"
reading=$(grep -v '^XCR0 unread$' "$tmp/loader" | paste -sd , -)
ours=$missing
if grep -q '^XCR0 unread$' "$tmp/loader"; then
  ours=$(echo "$missing" | tr , '\n' | grep -v '^XCR0\.' | paste -sd , -)
  echo "the loader cannot read XCR0 on $model (CPUID has no AVX): comparing the CPUID names"
fi
echo "the loader's CPUID words on $model lack: [$reading]"
[ "$ours" = "$reading" ] || fail_later "the loader's CPUID words lack [$reading], avx2check-explain names [$ours]"
exit $status
