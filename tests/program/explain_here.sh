#!/bin/sh
# avx2check-explain on this machine, against what the machine itself says
# elsewhere: its verdict is avx2check's; its vendor and brand are Linux's
# vendor_id and model name (/proc/cpuinfo); its hypervisor is named exactly
# where Linux's flags have "hypervisor"; its level is the one Linux's flags
# give by the psABI's lists (the kernel drops a flag whose register state it
# does not enable) and, at the loader's resolution, glibc's loader's own
# reading (ld.so --help); its cause is the one its own list and hypervisor
# give by the documented rule.
#
#   explain_here.sh EXPLAIN TOOL [RUNNER...]
#
# Exit status: 0 pass, 1 fail, 77 skipped (no /proc/cpuinfo, python3 or
# glibc's loader).
set -u
explain=$1
tool=$2
shift 2
helpers='verdict'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
loader=/lib64/ld-linux-x86-64.so.2
require_tools python3:python3 "$loader:libc6"
[ -r /proc/cpuinfo ] || skip "no /proc/cpuinfo: not Linux, or no /proc mounted"

check_line "$@" "$tool"
"$@" "$explain" >"$tmp/line" 2>"$tmp/err" </dev/null
expect_quiet_success $? "$tmp/err"
echo "this machine: $(tr -d '\r' <"$tmp/line")"
"$loader" --help >"$tmp/help" 2>/dev/null || fail "$loader --help failed"

python3 - "$tmp/line" /proc/cpuinfo "$tmp/help" "$verdict" <<'PYTHON' || fail "avx2check-explain disagrees with this machine"
import json, re, sys

line = open(sys.argv[1], "rb").read().rstrip(b"\r\n").decode("ascii")
d = json.loads(line)
members = ["avx2_compatible", "missing", "hypervisor", "level", "vendor", "brand", "cause"]
if list(d) != members:
    sys.exit("members %s" % list(d))
cpu = {}
for row in open(sys.argv[2], encoding="utf-8", errors="replace"):
    key, _, value = row.partition(":")
    if not key.strip() and cpu:
        break  # the first processor's block is enough
    cpu.setdefault(key.strip(), value.strip())
flags = set(cpu.get("flags", "").split())
if not flags:
    sys.exit("/proc/cpuinfo gives no flags")

# The psABI's lists, by Linux's flag names (pni is SSE3, abm LZCNT; the
# kernel shows xsave only when it enabled XSAVE, which is OSXSAVE).
levels = [
    ("x86-64", "cmov cx8 fpu fxsr mmx syscall sse sse2 lm"),
    ("x86-64-v2", "cx16 lahf_lm popcnt pni sse4_1 sse4_2 ssse3"),
    ("x86-64-v3", "avx avx2 bmi1 bmi2 f16c fma abm movbe xsave"),
    ("x86-64-v4", "avx512f avx512bw avx512cd avx512dq avx512vl"),
]
linux_level = None
for name, needed in levels:
    if not set(needed.split()) <= flags:
        break
    linux_level = name
supported = re.findall(r"^\s*(x86-64-v[234]) \(supported", open(sys.argv[3]).read(), re.M)
loader_level = supported[0] if supported else "below x86-64-v2"

faults = []
expected = {
    "avx2_compatible": sys.argv[4] == "true",
    "vendor": cpu.get("vendor_id"),
    "brand": cpu.get("model name"),
    "level": linux_level,
}
for key, value in expected.items():
    if d[key] != value:
        faults.append("%s is %r, but this machine says %r" % (key, d[key], value))
if (d["hypervisor"] is not None) != ("hypervisor" in flags):
    faults.append("hypervisor is %r, but Linux's flags %s hypervisor" %
                  (d["hypervisor"], "have" if "hypervisor" in flags else "have no"))
ours = d["level"] if d["level"] in ("x86-64-v2", "x86-64-v3", "x86-64-v4") else "below x86-64-v2"
if ours != loader_level:
    faults.append("level is %s, but glibc's loader reads %s" % (d["level"], loader_level))
os_set = {"OSXSAVE", "XCR0.SSE", "XCR0.AVX"}
if d["avx2_compatible"]:
    cause = None
elif set(d["missing"]) <= os_set:
    cause = "os"
else:
    cause = "hypervisor" if d["hypervisor"] is not None else "processor"
if d["cause"] != cause:
    faults.append("cause is %r, where its list and hypervisor give %r" % (d["cause"], cause))
print("Linux: vendor %s, model name %s, level %s; glibc's loader: %s" %
      (cpu.get("vendor_id"), cpu.get("model name"), linux_level, loader_level))
for fault in faults:
    print("FAIL: " + fault, file=sys.stderr)
sys.exit(1 if faults else 0)
PYTHON
exit 0
