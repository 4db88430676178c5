// The only code that executes CPUID and XGETBV. Everything else in the probe
// is portable decision code that reads these two functions.
#include "registers.hpp"

#if !defined(__x86_64__) && !(defined(_M_X64) && !defined(_M_ARM64EC))
#error "avx2check asks an x86-64 processor; build it for an x86-64 target"
#endif

#if defined(__GNUC__) || defined(__clang__)
#include <cpuid.h>
#elif defined(_MSC_VER)
#include <intrin.h>
#else
#error "avx2check needs GCC, Clang, MinGW or MSVC to reach CPUID and XGETBV"
#endif

namespace avx2check::detail {

#if defined(__GNUC__) || defined(__clang__)

cpuid_regs read_cpuid(uint32_t leaf, uint32_t subleaf) {
  // __cpuid_count sets the sub-leaf and runs exactly one CPUID; the
  // __get_cpuid helpers would run an extra leaf-limit query first.
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid_count(leaf, subleaf, eax, ebx, ecx, edx);
  return {eax, ebx, ecx, edx};
}

uint64_t read_xcr0() {
  // XGETBV spelled as bytes, so no XSAVE target flag is needed and the
  // binary stays plain x86-64.
  uint32_t low = 0, high = 0;
  __asm__ __volatile__(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<uint64_t>(high) << 32) | low;
}

#else  // MSVC

cpuid_regs read_cpuid(uint32_t leaf, uint32_t subleaf) {
  int regs[4] = {0, 0, 0, 0};
  __cpuidex(regs, static_cast<int>(leaf), static_cast<int>(subleaf));
  return {static_cast<uint32_t>(regs[0]), static_cast<uint32_t>(regs[1]),
          static_cast<uint32_t>(regs[2]), static_cast<uint32_t>(regs[3])};
}

uint64_t read_xcr0() { return _xgetbv(0); }

#endif

}  // namespace avx2check::detail
