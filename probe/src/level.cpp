// The x86-64 psABI level this machine meets, and why the verdict is false: a
// file of its own, so that a program that asks only for the verdict
// (avx2check) links nothing of it.
#include "avx2check/probe.h"
#include "avx2check/probe.hpp"
#include "readiness.hpp"

static_assert(AVX2CHECK_CAUSE_NONE == static_cast<int>(avx2check::false_cause::none));
static_assert(AVX2CHECK_CAUSE_OS == static_cast<int>(avx2check::false_cause::os));
static_assert(AVX2CHECK_CAUSE_HYPERVISOR == static_cast<int>(avx2check::false_cause::hypervisor));
static_assert(AVX2CHECK_CAUSE_PROCESSOR == static_cast<int>(avx2check::false_cause::processor));

namespace avx2check {

namespace detail {

namespace {

// What one level adds to the one below it, register by register, as the
// x86-64 psABI lists the levels.
struct level_bits {
  uint32_t leaf1_ecx;
  uint32_t leaf1_edx;
  uint32_t leaf7_ebx;
  uint32_t leaf80000001_ecx;
  uint32_t leaf80000001_edx;
  uint64_t xcr0;
};

// CPUID leaf 1, EDX.
constexpr uint32_t leaf1_edx_fpu = 1u << 0;
constexpr uint32_t leaf1_edx_cx8 = 1u << 8;  // CMPXCHG8B
constexpr uint32_t leaf1_edx_cmov = 1u << 15;
constexpr uint32_t leaf1_edx_mmx = 1u << 23;
constexpr uint32_t leaf1_edx_fxsr = 1u << 24;
constexpr uint32_t leaf1_edx_sse = 1u << 25;
// CPUID leaf 1, ECX.
constexpr uint32_t leaf1_ecx_cx16 = 1u << 13;  // CMPXCHG16B
// CPUID leaf 7 sub-leaf 0, EBX.
constexpr uint32_t leaf7_ebx_avx512f = 1u << 16;
constexpr uint32_t leaf7_ebx_avx512dq = 1u << 17;
constexpr uint32_t leaf7_ebx_avx512cd = 1u << 28;
constexpr uint32_t leaf7_ebx_avx512bw = 1u << 30;
constexpr uint32_t leaf7_ebx_avx512vl = 1u << 31;
// CPUID leaf 0x80000001, ECX and EDX.
constexpr uint32_t leaf80000001_ecx_lahf = 1u << 0;  // LAHF and SAHF in 64-bit mode
constexpr uint32_t leaf80000001_edx_syscall = 1u << 11;
constexpr uint32_t leaf80000001_edx_lm = 1u << 29;  // long mode
// XCR0: the AVX-512 state components.
constexpr uint64_t xcr0_opmask = 1u << 5;
constexpr uint64_t xcr0_zmm_hi256 = 1u << 6;
constexpr uint64_t xcr0_hi16_zmm = 1u << 7;

constexpr level_bits levels[] = {
    // x86-64: CMOV, CX8, FPU, FXSR, MMX, SYSCALL, SSE, SSE2, long mode
    {0,
     leaf1_edx_fpu | leaf1_edx_cx8 | leaf1_edx_cmov | leaf1_edx_mmx | leaf1_edx_fxsr |
         leaf1_edx_sse | leaf1_edx_sse2,
     0, 0, leaf80000001_edx_syscall | leaf80000001_edx_lm, 0},
    // x86-64-v2: CMPXCHG16B, LAHF/SAHF, POPCNT, SSE3, SSE4.1, SSE4.2, SSSE3
    {leaf1_ecx_cx16 | leaf1_ecx_popcnt | leaf1_ecx_sse3 | leaf1_ecx_sse41 | leaf1_ecx_sse42 |
         leaf1_ecx_ssse3,
     0, 0, leaf80000001_ecx_lahf, 0, 0},
    // x86-64-v3: AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, MOVBE, XSAVE,
    // OSXSAVE, and the SSE and AVX state saved
    {leaf1_ecx_avx | leaf1_ecx_f16c | leaf1_ecx_fma | leaf1_ecx_movbe | leaf1_ecx_xsave |
         leaf1_ecx_osxsave,
     0, leaf7_ebx_avx2 | leaf7_ebx_bmi1 | leaf7_ebx_bmi2, leaf80000001_ecx_lzcnt, 0,
     xcr0_sse | xcr0_avx},
    // x86-64-v4: AVX512F, AVX512BW, AVX512CD, AVX512DQ, AVX512VL, and the
    // opmask, ZMM_Hi256 and Hi16_ZMM state saved
    {0, 0,
     leaf7_ebx_avx512f | leaf7_ebx_avx512bw | leaf7_ebx_avx512cd | leaf7_ebx_avx512dq |
         leaf7_ebx_avx512vl,
     0, 0, xcr0_opmask | xcr0_zmm_hi256 | xcr0_hi16_zmm},
};
constexpr int level_count = sizeof levels / sizeof levels[0];

bool has(uint64_t value, uint64_t mask) { return (value & mask) == mask; }

bool meets(const level_bits& l, const level_bits& machine) {
  return has(machine.leaf1_ecx, l.leaf1_ecx) && has(machine.leaf1_edx, l.leaf1_edx) &&
         has(machine.leaf7_ebx, l.leaf7_ebx) && has(machine.leaf80000001_ecx, l.leaf80000001_ecx) &&
         has(machine.leaf80000001_edx, l.leaf80000001_edx) && has(machine.xcr0, l.xcr0);
}

}  // namespace

int find_level(cpuid_reader cpuid, xcr0_reader xcr0) {
  // A leaf not queried reads as all zeros, and XCR0 as nothing saved.
  level_bits machine{0, 0, 0, 0, 0, 0};
  const auto highest_basic_leaf = static_cast<int32_t>(cpuid(leaf_basic_limit, 0).eax);
  if (highest_basic_leaf >= static_cast<int32_t>(leaf_features)) {
    const cpuid_regs features = cpuid(leaf_features, 0);
    machine.leaf1_ecx = features.ecx;
    machine.leaf1_edx = features.edx;
  }
  if (highest_basic_leaf >= static_cast<int32_t>(leaf_structured_features)) {
    machine.leaf7_ebx = cpuid(leaf_structured_features, 0).ebx;
  }
  if (cpuid(leaf_extended_range_limit, 0).eax >= leaf_amd_features) {
    const cpuid_regs amd_features = cpuid(leaf_amd_features, 0);
    machine.leaf80000001_ecx = amd_features.ecx;
    machine.leaf80000001_edx = amd_features.edx;
  }
  if (has(machine.leaf1_ecx, leaf1_ecx_xgetbv_usable)) machine.xcr0 = xcr0();

  int level = 0;
  while (level < level_count && meets(levels[level], machine)) ++level;
  return level;
}

false_cause find_false_cause(cpuid_reader cpuid, xcr0_reader xcr0) {
  const uint32_t missing = find_missing(cpuid, xcr0);
  if (missing == 0) return false_cause::none;
  if ((missing & ~os_requirements) == 0) return false_cause::os;
  // A requirement the processor reports is missing: under a hypervisor, its
  // virtual processor model may hide what the host has.
  const auto highest_basic_leaf = static_cast<int32_t>(cpuid(leaf_basic_limit, 0).eax);
  if (highest_basic_leaf >= static_cast<int32_t>(leaf_features) &&
      has(cpuid(leaf_features, 0).ecx, leaf1_ecx_hypervisor)) {
    return false_cause::hypervisor;
  }
  return false_cause::processor;
}

}  // namespace detail

int x86_64_level() noexcept { return detail::find_level(detail::read_cpuid, detail::read_xcr0); }

false_cause cause_of_false() noexcept {
  return detail::find_false_cause(detail::read_cpuid, detail::read_xcr0);
}

}  // namespace avx2check

// The C interface: the same answers as numbers.
extern "C" int avx2check_x86_64_level() { return avx2check::x86_64_level(); }
extern "C" int avx2check_cause_of_false() { return static_cast<int>(avx2check::cause_of_false()); }
