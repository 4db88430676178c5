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

// CPUID leaf 1, EDX.
inline constexpr uint32_t leaf1_edx_sse2 = 1u << 26;

// CPUID leaf 7 sub-leaf 0, EBX.
inline constexpr uint32_t leaf7_ebx_bmi1 = 1u << 3;
inline constexpr uint32_t leaf7_ebx_avx2 = 1u << 5;
inline constexpr uint32_t leaf7_ebx_bmi2 = 1u << 8;

// CPUID leaf 0x80000001, ECX.
inline constexpr uint32_t leaf80000001_ecx_lzcnt = 1u << 5;

// XCR0: state components the operating system saves and restores.
inline constexpr uint64_t xcr0_sse = 1u << 1;  // XMM registers
inline constexpr uint64_t xcr0_avx = 1u << 2;  // upper halves of the YMM registers

// The requirements, the one list of them: each by its fixed name, with its
// register, its bit there, and who sets it, in their fixed order (the
// README's): the CPUID features, then the state components the OS must save.
// The verdict's masks, the count and the order of every list of missing
// requirements come from it. A set of missing requirements is a mask whose
// bit i stands for requirements[i]. The names are characters in place, not
// pointers, so that the table needs no relocation and stays read-only data,
// as all of the probe's data is.
enum class requirement_reg { leaf1_ecx, leaf1_edx, leaf7_ebx, leaf80000001_ecx, xcr0 };
enum class set_by { processor, os };             // OSXSAVE mirrors CR4.OSXSAVE, which the OS sets
inline constexpr int requirement_name_size = 9;  // "XCR0.SSE" and its NUL
struct requirement {
  char name[requirement_name_size];
  requirement_reg where;
  uint64_t mask;
  set_by by;
};
inline constexpr requirement requirements[] = {
    {"AVX", requirement_reg::leaf1_ecx, leaf1_ecx_avx, set_by::processor},
    {"AVX2", requirement_reg::leaf7_ebx, leaf7_ebx_avx2, set_by::processor},
    {"BMI1", requirement_reg::leaf7_ebx, leaf7_ebx_bmi1, set_by::processor},
    {"BMI2", requirement_reg::leaf7_ebx, leaf7_ebx_bmi2, set_by::processor},
    {"F16C", requirement_reg::leaf1_ecx, leaf1_ecx_f16c, set_by::processor},
    {"FMA", requirement_reg::leaf1_ecx, leaf1_ecx_fma, set_by::processor},
    {"LZCNT", requirement_reg::leaf80000001_ecx, leaf80000001_ecx_lzcnt, set_by::processor},
    {"MOVBE", requirement_reg::leaf1_ecx, leaf1_ecx_movbe, set_by::processor},
    {"SSE2", requirement_reg::leaf1_edx, leaf1_edx_sse2, set_by::processor},
    {"SSE3", requirement_reg::leaf1_ecx, leaf1_ecx_sse3, set_by::processor},
    {"SSSE3", requirement_reg::leaf1_ecx, leaf1_ecx_ssse3, set_by::processor},
    {"SSE4.1", requirement_reg::leaf1_ecx, leaf1_ecx_sse41, set_by::processor},
    {"SSE4.2", requirement_reg::leaf1_ecx, leaf1_ecx_sse42, set_by::processor},
    {"POPCNT", requirement_reg::leaf1_ecx, leaf1_ecx_popcnt, set_by::processor},
    {"XSAVE", requirement_reg::leaf1_ecx, leaf1_ecx_xsave, set_by::processor},
    {"OSXSAVE", requirement_reg::leaf1_ecx, leaf1_ecx_osxsave, set_by::os},
    {"XCR0.SSE", requirement_reg::xcr0, xcr0_sse, set_by::os},
    {"XCR0.AVX", requirement_reg::xcr0, xcr0_avx, set_by::os},
};
inline constexpr int requirement_count = sizeof requirements / sizeof requirements[0];
static_assert(requirement_count <= 32, "a set of missing requirements is a 32-bit mask");

// Every requirement's bit in the register where: what that register must contain.
constexpr uint64_t required_in(requirement_reg where) {
  uint64_t mask = 0;
  for (const requirement& r : requirements) {
    if (r.where == where) mask |= r.mask;
  }
  return mask;
}
inline constexpr uint32_t leaf1_ecx_required =
    static_cast<uint32_t>(required_in(requirement_reg::leaf1_ecx));
inline constexpr uint32_t leaf1_edx_required =
    static_cast<uint32_t>(required_in(requirement_reg::leaf1_edx));
inline constexpr uint32_t leaf7_ebx_required =
    static_cast<uint32_t>(required_in(requirement_reg::leaf7_ebx));
inline constexpr uint32_t leaf80000001_ecx_required =
    static_cast<uint32_t>(required_in(requirement_reg::leaf80000001_ecx));
inline constexpr uint64_t xcr0_required = required_in(requirement_reg::xcr0);
// The verdict's early test of XSAVE and OSXSAVE is a part of its leaf 1 test.
static_assert((leaf1_ecx_required & leaf1_ecx_xgetbv_usable) == leaf1_ecx_xgetbv_usable);

// The requirements the operating system, not the processor, sets, as a mask
// over requirements: OSXSAVE and the state components of XCR0.
constexpr uint32_t os_set_requirements() {
  uint32_t set = 0;
  for (int i = 0; i < requirement_count; ++i) {
    if (requirements[i].by == set_by::os) set |= 1u << i;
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
// requirements, read through the given functions. Queries leaf 0, leaf 1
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
