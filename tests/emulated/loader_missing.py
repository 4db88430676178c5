"""The requirements' CPUID features that glibc's loader finds missing, read
from the raw CPUID words it prints with --list-diagnostics, not from
avx2check's probe: one name a line, in the fixed order. The loader asks
leaf 7 only within the basic limit, and leaf 0x80000001 only within the
extended one; a leaf it did not ask prints as zeros, so its features count
as missing, as they do for the probe. XCR0 is not among the words it
prints, but the loader counts AVX as usable (its "active" word) only where
XCR0 holds both the SSE and the AVX state: where CPUID reports AVX, XSAVE and
OSXSAVE, both XCR0 names are missing exactly when the loader finds AVX
unusable, and where XSAVE or OSXSAVE is clear both are missing (XGETBV cannot
run). Where CPUID has XSAVE and OSXSAVE but no AVX, the loader cannot tell,
and the last line says "XCR0 unread".

    loader_missing.py DIAGNOSTICS   (ld.so --list-diagnostics's output)
"""
import re
import sys

# glibc 2.36's cpuid_feature_internal indexes (sysdeps/x86/include/cpu-features.h):
# 0 is leaf 1, 1 leaf 7 sub-leaf 0, 2 leaf 0x80000001; registers 0-3 are EAX, EBX, ECX, EDX.
LEAF_1, LEAF_7, LEAF_80000001 = 0, 1, 2
EAX, EBX, ECX, EDX = 0, 1, 2, 3

# Each feature by where Intel's and AMD's manuals place its bit.
FEATURES = [
    ("AVX", LEAF_1, ECX, 28), ("AVX2", LEAF_7, EBX, 5), ("BMI1", LEAF_7, EBX, 3),
    ("BMI2", LEAF_7, EBX, 8), ("F16C", LEAF_1, ECX, 29), ("FMA", LEAF_1, ECX, 12),
    ("LZCNT", LEAF_80000001, ECX, 5), ("MOVBE", LEAF_1, ECX, 22), ("SSE2", LEAF_1, EDX, 26),
    ("SSE3", LEAF_1, ECX, 0), ("SSSE3", LEAF_1, ECX, 9), ("SSE4.1", LEAF_1, ECX, 19),
    ("SSE4.2", LEAF_1, ECX, 20), ("POPCNT", LEAF_1, ECX, 23), ("XSAVE", LEAF_1, ECX, 26),
    ("OSXSAVE", LEAF_1, ECX, 27),
]


def main():
    words = {}
    with open(sys.argv[1], encoding="utf-8", errors="replace") as diagnostics:
        for line in diagnostics:
            m = re.match(r"x86\.cpu_features\.features\[0x([0-9a-f]+)\]\.(cpuid|active)\[0x([0-9a-f]+)\]"
                         r"=0x([0-9a-f]+)$", line.strip())
            if m:
                words[(m.group(2), int(m.group(1), 16), int(m.group(3), 16))] = int(m.group(4), 16)
    if ("cpuid", LEAF_1, ECX) not in words or ("active", LEAF_1, ECX) not in words:
        print("the loader printed no CPUID words", file=sys.stderr)
        return 1
    for name, leaf, register, bit in FEATURES:
        if not words.get(("cpuid", leaf, register), 0) >> bit & 1:
            print(name)
    leaf1_ecx = words[("cpuid", LEAF_1, ECX)]
    if leaf1_ecx >> 26 & 3 != 3:
        print("XCR0.SSE\nXCR0.AVX")
    elif not leaf1_ecx >> 28 & 1:
        print("XCR0 unread")
    elif not words[("active", LEAF_1, ECX)] >> 28 & 1:
        print("XCR0.SSE\nXCR0.AVX")
    return 0


sys.exit(main())
