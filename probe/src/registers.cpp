// The only code that executes CPUID and XGETBV. Everything else in the probe
// is portable decision code that reads these two functions.
#include "registers.hpp"

#if !defined(__x86_64__) && !(defined(_M_X64) && !defined(_M_ARM64EC))
#error "avx2check asks an x86-64 processor; build it for an x86-64 target"
#endif

// MSVC's branch comes first: clang-cl defines both _MSC_VER and __clang__,
// and, like MSVC, has <intrin.h> but no <cpuid.h>.
#if defined(_MSC_VER)
#include <intrin.h>
#elif defined(__GNUC__) || defined(__clang__)
#include <cpuid.h>
#else
#error "avx2check needs GCC, Clang, MinGW or MSVC to reach CPUID and XGETBV"
#endif

namespace avx2check::detail {

#if defined(_MSC_VER)

cpuid_regs read_cpuid(uint32_t leaf, uint32_t subleaf) {
  int regs[4] = {0, 0, 0, 0};
  __cpuidex(regs, static_cast<int>(leaf), static_cast<int>(subleaf));
  return {static_cast<uint32_t>(regs[0]), static_cast<uint32_t>(regs[1]),
          static_cast<uint32_t>(regs[2]), static_cast<uint32_t>(regs[3])};
}

// Clang in MSVC mode (clang-cl) reads _xgetbv as a Microsoft built-in, which
// Clang 14 compiles in any function; the GNU-mode headers map it instead to
// Clang's own XGETBV built-in, which compiles only where XSAVE instructions are
// allowed. The attribute allows them in this one function, so that either
// reading compiles. It adds no instruction: XGETBV is the only one, and it runs
// only after CPUID has reported OSXSAVE.
#if defined(__clang__)
#define AVX2CHECK_XSAVE_FUNCTION __attribute__((target("xsave")))
#else
#define AVX2CHECK_XSAVE_FUNCTION
#endif

AVX2CHECK_XSAVE_FUNCTION uint64_t read_xcr0() { return _xgetbv(0); }

#else  // GCC, Clang, MinGW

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

#endif

}  // namespace avx2check::detail
