// What code built for x86-64-v3 needs from the processor and the operating
// system, bit by bit, where the processor makers' manuals place each bit:
// Intel's Software Developer's Manual (vol. 2A, CPUID: leaf 1's ECX and EDX
// feature tables, leaf 7 sub-leaf 0, leaf 80000001H; vol. 1, XCR0's state
// components) and AMD's Programmer's Manual (vol. 3, appendix E, which calls
// LZCNT's bit ABM).
//
// The suite's one list of the required features: the unit tests check the
// library's decision against it, the processor table tells from it what a
// processor lacks, and the doc tests check the README's, the manual page's
// and doc/library.md's lists against it (tests/doc/required_features.cpp
// prints it for them). Only C headers, so that it builds against musl too.
#ifndef AVX2CHECK_TESTS_REQUIRED_FEATURES_HPP
#define AVX2CHECK_TESTS_REQUIRED_FEATURES_HPP

namespace avx2check::testing {

// The registers that hold feature bits.
enum class reg {
  leaf1_ecx,         // CPUID.01H:ECX
  leaf1_edx,         // CPUID.01H:EDX
  leaf7_ebx,         // CPUID.(EAX=07H,ECX=0):EBX
  leaf80000001_ecx,  // CPUID.80000001H:ECX
  xcr0,              // XCR0, read with XGETBV (ECX = 0)
};

// Who sets a bit: the processor, or the operating system (OSXSAVE mirrors
// CR4.OSXSAVE, and XCR0 holds the state components the OS enabled).
enum class set_by { processor, os };

struct required_feature {
  const char* name;  // as the manuals name it; an XCR0 bit by its state component
  reg where;
  unsigned bit;
  set_by by;
};

// In the README's order, which the library's list of missing requirements
// and doc/processors.md tell them in too.
// clang-format off
inline constexpr required_feature required_features[] = {
    {"AVX",     reg::leaf1_ecx,        28, set_by::processor},
    {"AVX2",    reg::leaf7_ebx,         5, set_by::processor},
    {"BMI1",    reg::leaf7_ebx,         3, set_by::processor},
    {"BMI2",    reg::leaf7_ebx,         8, set_by::processor},
    {"F16C",    reg::leaf1_ecx,        29, set_by::processor},
    {"FMA",     reg::leaf1_ecx,        12, set_by::processor},
    {"LZCNT",   reg::leaf80000001_ecx,  5, set_by::processor},
    {"MOVBE",   reg::leaf1_ecx,        22, set_by::processor},
    {"SSE2",    reg::leaf1_edx,        26, set_by::processor},
    {"SSE3",    reg::leaf1_ecx,         0, set_by::processor},
    {"SSSE3",   reg::leaf1_ecx,         9, set_by::processor},
    {"SSE4.1",  reg::leaf1_ecx,        19, set_by::processor},
    {"SSE4.2",  reg::leaf1_ecx,        20, set_by::processor},
    {"POPCNT",  reg::leaf1_ecx,        23, set_by::processor},
    {"XSAVE",   reg::leaf1_ecx,        26, set_by::processor},
    {"OSXSAVE", reg::leaf1_ecx,        27, set_by::os},
    {"SSE",     reg::xcr0,              1, set_by::os},  // the XMM registers
    {"AVX",     reg::xcr0,              2, set_by::os},  // the upper halves of the YMM registers
};
// clang-format on

// Leaf 7 and leaf 0x80000001 count only where the processor reports them.
inline constexpr unsigned basic_limit_needed = 7;
inline constexpr unsigned extended_range_limit_needed = 0x80000001;

}  // namespace avx2check::testing

#endif  // AVX2CHECK_TESTS_REQUIRED_FEATURES_HPP
