// A processor played by the tests: the registers each CPUID leaf answers, the
// XCR0 the operating system set, and a record of what was asked.
#ifndef AVX2CHECK_TESTS_FAKE_PROCESSOR_HPP
#define AVX2CHECK_TESTS_FAKE_PROCESSOR_HPP

#include <cstdint>
#include <utility>
#include <vector>

#include "readiness.hpp"
#include "required_features.hpp"

namespace avx2check::testing {

struct fake_processor {
  std::uint32_t basic_limit;           // CPUID.0:EAX
  std::uint32_t leaf1_ecx;             // CPUID.1:ECX
  std::uint32_t leaf1_edx;             // CPUID.1:EDX
  std::uint32_t leaf7_ebx;             // CPUID.(7,0):EBX
  std::uint32_t extended_range_limit;  // CPUID.80000000H:EAX
  std::uint32_t leaf80000001_ecx;      // CPUID.80000001H:ECX
  std::uint64_t xcr0;
  // CPUID.80000001H:EDX, which only the x86-64 level reads: SYSCALL, NX,
  // 1 GB pages, RDTSCP and long mode, as on Haswell, unless a test says.
  std::uint32_t leaf80000001_edx = 0x2C100800;
};

// Intel Core i7-4770 (Haswell) under an OS that enables SSE and AVX state.
inline constexpr fake_processor haswell{0xD,        0x7FFAFBBF, 0xBFEBFBFF, 0x000027AB,
                                        0x80000008, 0x00000021, 0x7};

// Intel Xeon (Skylake-SP) with AVX-512 and its state enabled.
inline constexpr fake_processor skylake_sp{0x16,       0x7FFEFBFF, 0xBFEBFBFF, 0xD39FFFFB,
                                           0x80000008, 0x00000121, 0xE7};

// Calls f with the register where of cpu (a const one for a const cpu).
template <typename Cpu, typename F>
void with_register(Cpu& cpu, reg where, F f) {
  switch (where) {
    case reg::leaf1_ecx:
      f(cpu.leaf1_ecx);
      break;
    case reg::leaf1_edx:
      f(cpu.leaf1_edx);
      break;
    case reg::leaf7_ebx:
      f(cpu.leaf7_ebx);
      break;
    case reg::leaf80000001_ecx:
      f(cpu.leaf80000001_ecx);
      break;
    case reg::xcr0:
      f(cpu.xcr0);
      break;
  }
}

// Whether bit of the register where of cpu is set.
inline bool bit_set(const fake_processor& cpu, reg where, unsigned bit) {
  bool set = false;
  with_register(cpu, where, [&](const auto& value) { set = (value >> bit & 1) != 0; });
  return set;
}

// The processor the fake readers answer for, and what they were asked.
struct fake_session {
  fake_processor cpu{};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cpuid_queries;  // (leaf, sub-leaf)
  int xgetbv_count = 0;
};

inline fake_session& session() {
  static fake_session current;
  return current;
}

inline detail::cpuid_regs fake_cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  fake_session& s = session();
  s.cpuid_queries.emplace_back(leaf, subleaf);
  switch (leaf) {
    case 0x0:
      // "GenuineIntel": the vendor is never looked at, but a real leaf 0 has it.
      return {s.cpu.basic_limit, 0x756E6547, 0x6C65746E, 0x49656E69};
    case 0x1:
      return {0x000306C3, 0x01100800, s.cpu.leaf1_ecx, s.cpu.leaf1_edx};
    case 0x7:
      return {0, s.cpu.leaf7_ebx, 0, 0};
    case 0x80000000:
      return {s.cpu.extended_range_limit, 0, 0, 0};
    case 0x80000001:
      return {0, 0, s.cpu.leaf80000001_ecx, s.cpu.leaf80000001_edx};
    default:
      return {0, 0, 0, 0};
  }
}

inline std::uint64_t fake_xcr0() {
  fake_session& s = session();
  ++s.xgetbv_count;
  return s.cpu.xcr0;
}

// Runs the decision against cpu, starting a fresh record.
inline bool decide_on(const fake_processor& cpu) {
  session() = fake_session{cpu, {}, 0};
  return detail::decide_avx2_compatible(fake_cpuid, fake_xcr0);
}

}  // namespace avx2check::testing

#endif  // AVX2CHECK_TESTS_FAKE_PROCESSOR_HPP
