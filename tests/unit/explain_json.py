"""Parses every line explain_json prints with Python's JSON parser, and checks
what it holds: the seven members in order, the verdict true exactly when the
list is empty, the list's names among the requirements in their fixed order,
the signature given, less its trailing NULs, byte for byte (each byte the
character of its own number), a level among the psABI's, the fake
processor's vendor, its empty brand, and a cause exactly when the verdict
is false.

    explain_json.py LINES   (the program's output, in a file)
"""
import json
import sys

MEMBERS = ["avx2_compatible", "missing", "hypervisor", "level", "vendor", "brand", "cause"]
LEVELS = [None, "x86-64", "x86-64-v2", "x86-64-v3", "x86-64-v4"]
CAUSES = ["os", "hypervisor", "processor"]
ORDER = ["AVX", "AVX2", "BMI1", "BMI2", "F16C", "FMA", "LZCNT", "MOVBE", "SSE2", "SSE3",
         "SSSE3", "SSE4.1", "SSE4.2", "POPCNT", "XSAVE", "OSXSAVE", "XCR0.SSE", "XCR0.AVX"]


def check(given, line):
    """The faults of one line, as sentences."""
    try:
        text = line.decode("ascii")
    except UnicodeDecodeError:
        return ["a byte above 0x7F left unescaped"]
    pairs = []
    try:
        json.loads(text, object_pairs_hook=lambda p: pairs.append(p) or dict(p),
                   parse_constant=lambda c: (_ for _ in ()).throw(ValueError(c)))
    except ValueError as error:
        return ["not JSON: %s" % error]
    if len(pairs) != 1 or [k for k, _ in pairs[0]] != MEMBERS:
        return ["members are not %s: %s" % (", ".join(MEMBERS), pairs)]
    verdict, missing, hypervisor, level, vendor, brand, cause = (v for _, v in pairs[0])
    faults = []
    if not isinstance(verdict, bool) or not isinstance(missing, list):
        faults.append("avx2_compatible is no boolean or missing no list")
    elif verdict != (missing == []):
        faults.append("avx2_compatible is %s with missing %s" % (verdict, missing))
    elif any(name not in ORDER for name in missing) or missing != sorted(missing, key=ORDER.index) \
            or len(set(missing)) != len(missing):
        faults.append("missing is not requirements in their order: %s" % missing)
    if given == b"none":
        expected = None
    else:
        expected = bytes.fromhex(given.decode("ascii")).rstrip(b"\0").decode("latin-1")
    if hypervisor != expected:
        faults.append("hypervisor reads %r, not %r" % (hypervisor, expected))
    if level not in LEVELS:
        faults.append("level %r is none of the psABI's" % (level,))
    if vendor != "GenuineIntel" or brand not in ("", None):
        faults.append("vendor %r or brand %r is not the fake processor's" % (vendor, brand))
    if (cause is None) != (verdict is True) or (cause is not None and cause not in CAUSES):
        faults.append("cause is %r with avx2_compatible %s" % (cause, verdict))
    return faults


def main():
    with open(sys.argv[1], "rb") as lines:
        rows = lines.read().splitlines()
    failed = 0
    for row in rows:
        given, _, line = row.partition(b"\t")
        for fault in check(given, line):
            failed += 1
            if failed <= 20:
                print("%s: %s" % (line.decode("latin-1"), fault))
    print("%d lines parsed, %d faults" % (len(rows), failed))
    return 1 if failed or len(rows) < 3000 else 0


sys.exit(main())
