// The processor's answers that the readiness decision reads, and the two
// instructions that produce them. Private to the probe library.
#ifndef AVX2CHECK_REGISTERS_HPP
#define AVX2CHECK_REGISTERS_HPP

#include <stdint.h>

namespace avx2check::detail {

// The four result registers of one CPUID query.
struct cpuid_regs {
  uint32_t eax;
  uint32_t ebx;
  uint32_t ecx;
  uint32_t edx;
};

// Runs CPUID with EAX = leaf and ECX = subleaf.
cpuid_regs read_cpuid(uint32_t leaf, uint32_t subleaf);

// Runs XGETBV with ECX = 0. Faults unless CPUID leaf 1 reports OSXSAVE.
uint64_t read_xcr0();

}  // namespace avx2check::detail

#endif  // AVX2CHECK_REGISTERS_HPP
