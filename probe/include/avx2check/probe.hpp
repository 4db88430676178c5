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

}  // namespace avx2check

#endif  // AVX2CHECK_PROBE_HPP
