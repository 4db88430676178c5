// The AVX2 readiness decision, separated from the instructions it reads so
// that tests can play any processor. Private to the probe library.
#ifndef AVX2CHECK_READINESS_HPP
#define AVX2CHECK_READINESS_HPP

#include <stdint.h>

#include "avx2check/probe.hpp"
#include "registers.hpp"

namespace avx2check::detail {

// CPUID leaves the decision asks for.
inline constexpr uint32_t leaf_basic_limit = 0x0;
inline constexpr uint32_t leaf_features = 0x1;
inline constexpr uint32_t leaf_structured_features = 0x7;
inline constexpr uint32_t leaf_extended_range_limit = 0x80000000;
inline constexpr uint32_t leaf_amd_features = 0x80000001;

// CPUID leaf 1, ECX.
inline constexpr uint32_t leaf1_ecx_sse3 = 1u << 0;
inline constexpr uint32_t leaf1_ecx_ssse3 = 1u << 9;
inline constexpr uint32_t leaf1_ecx_fma = 1u << 12;
inline constexpr uint32_t leaf1_ecx_sse41 = 1u << 19;
inline constexpr uint32_t leaf1_ecx_sse42 = 1u << 20;
inline constexpr uint32_t leaf1_ecx_movbe = 1u << 22;
inline constexpr uint32_t leaf1_ecx_popcnt = 1u << 23;
inline constexpr uint32_t leaf1_ecx_xsave = 1u << 26;
inline constexpr uint32_t leaf1_ecx_osxsave = 1u << 27;
inline constexpr uint32_t leaf1_ecx_avx = 1u << 28;
inline constexpr uint32_t leaf1_ecx_f16c = 1u << 29;
// A hypervisor says it is there; its leaf 0x40000000 then gives its signature.
inline constexpr uint32_t leaf1_ecx_hypervisor = 1u << 31;

// XGETBV is usable only when the processor has XSAVE and the OS enabled it.
inline constexpr uint32_t leaf1_ecx_xgetbv_usable = leaf1_ecx_xsave | leaf1_ecx_osxsave;
inline constexpr uint32_t leaf1_ecx_required = leaf1_ecx_sse3 | leaf1_ecx_ssse3 | leaf1_ecx_fma |
                                               leaf1_ecx_sse41 | leaf1_ecx_sse42 | leaf1_ecx_movbe |
                                               leaf1_ecx_popcnt | leaf1_ecx_xsave |
                                               leaf1_ecx_osxsave | leaf1_ecx_avx | leaf1_ecx_f16c;
static_assert(leaf1_ecx_xgetbv_usable == 0x0C000000);
static_assert(leaf1_ecx_required == 0x3CD81201);

// CPUID leaf 1, EDX.
inline constexpr uint32_t leaf1_edx_sse2 = 1u << 26;

// CPUID leaf 7 sub-leaf 0, EBX.
inline constexpr uint32_t leaf7_ebx_bmi1 = 1u << 3;
inline constexpr uint32_t leaf7_ebx_avx2 = 1u << 5;
inline constexpr uint32_t leaf7_ebx_bmi2 = 1u << 8;
inline constexpr uint32_t leaf7_ebx_required = leaf7_ebx_bmi1 | leaf7_ebx_avx2 | leaf7_ebx_bmi2;
static_assert(leaf7_ebx_required == 0x128);

// CPUID leaf 0x80000001, ECX.
inline constexpr uint32_t leaf80000001_ecx_lzcnt = 1u << 5;

// XCR0: state components the operating system saves and restores.
inline constexpr uint64_t xcr0_sse = 1u << 1;  // XMM registers
inline constexpr uint64_t xcr0_avx = 1u << 2;  // upper halves of the YMM registers
inline constexpr uint64_t xcr0_required = xcr0_sse | xcr0_avx;
static_assert(xcr0_required == 0x6);

// The requirements by their fixed names, in the README's order: the CPUID
// features, then the state components the OS must save. A set of missing
// requirements is a mask whose bit i stands for requirement_names[i]. The
// names are characters in place, not pointers, so that the table needs no
// relocation and stays read-only data, as all of the probe's data is.
inline constexpr int requirement_count = 18;
inline constexpr int requirement_name_size = 9;  // "XCR0.SSE" and its NUL
inline constexpr char requirement_names[requirement_count][requirement_name_size] = {
    "AVX",  "AVX2",  "BMI1",   "BMI2",   "F16C",   "FMA",   "LZCNT",   "MOVBE",    "SSE2",
    "SSE3", "SSSE3", "SSE4.1", "SSE4.2", "POPCNT", "XSAVE", "OSXSAVE", "XCR0.SSE", "XCR0.AVX"};

// Where each requirement lies: its register and its mask there, by index.
enum class requirement_reg { leaf1_ecx, leaf1_edx, leaf7_ebx, leaf80000001_ecx, xcr0 };
struct requirement_bit {
  requirement_reg where;
  uint64_t mask;
};
inline constexpr requirement_bit requirement_bits[requirement_count] = {
    {requirement_reg::leaf1_ecx, leaf1_ecx_avx},
    {requirement_reg::leaf7_ebx, leaf7_ebx_avx2},
    {requirement_reg::leaf7_ebx, leaf7_ebx_bmi1},
    {requirement_reg::leaf7_ebx, leaf7_ebx_bmi2},
    {requirement_reg::leaf1_ecx, leaf1_ecx_f16c},
    {requirement_reg::leaf1_ecx, leaf1_ecx_fma},
    {requirement_reg::leaf80000001_ecx, leaf80000001_ecx_lzcnt},
    {requirement_reg::leaf1_ecx, leaf1_ecx_movbe},
    {requirement_reg::leaf1_edx, leaf1_edx_sse2},
    {requirement_reg::leaf1_ecx, leaf1_ecx_sse3},
    {requirement_reg::leaf1_ecx, leaf1_ecx_ssse3},
    {requirement_reg::leaf1_ecx, leaf1_ecx_sse41},
    {requirement_reg::leaf1_ecx, leaf1_ecx_sse42},
    {requirement_reg::leaf1_ecx, leaf1_ecx_popcnt},
    {requirement_reg::leaf1_ecx, leaf1_ecx_xsave},
    {requirement_reg::leaf1_ecx, leaf1_ecx_osxsave},
    {requirement_reg::xcr0, xcr0_sse},
    {requirement_reg::xcr0, xcr0_avx},
};
inline constexpr uint32_t all_requirements = (1u << requirement_count) - 1;

// The requirements the operating system, not the processor, sets, as a mask
// over requirement_names: OSXSAVE (CR4.OSXSAVE, which CPUID mirrors) and the
// state components of XCR0.
constexpr uint32_t os_set_requirements() {
  uint32_t set = 0;
  for (int i = 0; i < requirement_count; ++i) {
    const requirement_bit& r = requirement_bits[i];
    if (r.where == requirement_reg::xcr0 ||
        (r.where == requirement_reg::leaf1_ecx && r.mask == leaf1_ecx_osxsave)) {
      set |= 1u << i;
    }
  }
  return set;
}
inline constexpr uint32_t os_requirements = os_set_requirements();

// Where the decision gets its registers from: the real instructions in the
// tool, fakes in the tests.
using cpuid_reader = cpuid_regs (*)(uint32_t leaf, uint32_t subleaf);
using xcr0_reader = uint64_t (*)();

// The verdict of is_avx2_compatible, read through the given functions.
// Queries CPUID leaves 0, 1, 7.0, 0x80000000 and 0x80000001 in that order,
// each only as far as the earlier answers allow, and XGETBV at most once,
// after every CPUID test has passed.
bool decide_avx2_compatible(cpuid_reader cpuid, xcr0_reader xcr0);

// The requirements this processor and OS fail, as a mask over
// requirement_names, read through the given functions. Queries leaf 0, leaf 1
// and leaf 7.0 as far as the basic limit (read signed, as the verdict reads
// it) reaches, then 0x80000000 and, within its limit, 0x80000001; a leaf not
// queried fails all of its requirements. Runs XGETBV once when XSAVE and
// OSXSAVE are both set; otherwise both XCR0 requirements fail. Empty exactly
// when decide_avx2_compatible is true.
uint32_t find_missing(cpuid_reader cpuid, xcr0_reader xcr0);

// The highest x86-64 psABI level this processor and OS meet, as the psABI
// lists it: 1 the baseline x86-64, 2 to 4 x86-64-v2 to x86-64-v4, 0 below
// the baseline. Queries the leaves find_missing does, and 0x80000001 for its
// EDX too, each within its limit (a leaf not queried meets nothing), and runs
// XGETBV once when XSAVE and OSXSAVE are both set (otherwise no XCR0 state
// counts as saved).
int find_level(cpuid_reader cpuid, xcr0_reader xcr0);

// Why decide_avx2_compatible is false. Read from find_missing and, where a
// requirement the processor reports by CPUID is missing, leaf 1's hypervisor
// bit (asked only within the basic limit).
false_cause find_false_cause(cpuid_reader cpuid, xcr0_reader xcr0);

}  // namespace avx2check::detail

#endif  // AVX2CHECK_READINESS_HPP
