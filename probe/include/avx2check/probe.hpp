// Public interface of the AVX2 readiness probe.
#ifndef AVX2CHECK_PROBE_HPP
#define AVX2CHECK_PROBE_HPP

namespace avx2check {

// True when this processor implements every extension that code built for
// the x86-64-v3 (AVX2) level may use, and the operating system saves and
// restores the SSE and AVX register state. Asks the processor afresh on each
// call (CPUID and XGETBV); keeps nothing between calls.
bool is_avx2_compatible() noexcept;

}  // namespace avx2check

#endif  // AVX2CHECK_PROBE_HPP
