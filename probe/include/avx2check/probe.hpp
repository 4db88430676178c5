// Public interface of the AVX2 readiness probe.
#ifndef AVX2CHECK_PROBE_HPP
#define AVX2CHECK_PROBE_HPP

namespace avx2check {

// True when this processor implements every extension that code built for
// the x86-64-v3 (AVX2) level may use, and the operating system saves and
// restores the SSE and AVX register state. Asks the processor afresh on each
// call (CPUID and XGETBV); keeps nothing between calls.
bool is_avx2_compatible() noexcept;

// How many requirements there are: every one of them can be missing at once.
constexpr int requirement_count = 18;

// The requirements this machine fails: names[0] to names[count - 1], each a
// fixed name, always in this order: AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT,
// MOVBE, SSE2, SSE3, SSSE3, SSE4.1, SSE4.2, POPCNT, XSAVE, OSXSAVE (CPUID
// bits), then XCR0.SSE, XCR0.AVX (the state the OS saves). The names are
// string literals of the library's, valid for the whole run.
struct missing_requirements_list {
  int count;
  const char* names[requirement_count];
};

// The requirements of is_avx2_compatible() that this machine fails; none
// exactly when is_avx2_compatible() is true. Features of a leaf beyond the
// processor's limit count as missing, and both XCR0 names where XSAVE or
// OSXSAVE is clear (XGETBV does not run then). Asks the processor afresh on
// each call; keeps nothing between calls.
missing_requirements_list missing_requirements() noexcept;

// The highest x86-64 psABI level this processor and OS meet, by the psABI's
// own lists: 1 for the baseline x86-64, 2, 3 and 4 for x86-64-v2, x86-64-v3
// and x86-64-v4, 0 below the baseline. Unlike is_avx2_compatible(), level 3
// also needs what the psABI puts beneath it: CMPXCHG16B, LAHF/SAHF and the
// rest of the baseline. Features of a leaf beyond the processor's limit
// count as missing; no XCR0 state counts as saved where XSAVE or OSXSAVE is
// clear (XGETBV does not run then). Asks the processor afresh on each call.
int x86_64_level() noexcept;

// Why is_avx2_compatible() is false, and so what fixes it.
enum class false_cause {
  none,        // it is true
  os,          // the processor reports every feature, but the OS does not set
               // OSXSAVE or does not save the SSE or AVX state (a kernel option)
  hypervisor,  // a feature is missing and a hypervisor says it is there: its
               // virtual processor model may hide what the host has
  processor,   // a feature is missing and no hypervisor says it is there
};

// The cause, read from missing_requirements() and, where a feature is
// missing, CPUID leaf 1's hypervisor bit. Asks the processor afresh on each
// call.
false_cause cause_of_false() noexcept;

}  // namespace avx2check

#endif  // AVX2CHECK_PROBE_HPP
