// What this machine lacks, by the requirements' fixed names: a file of its
// own, so that a program that asks only for the verdict (avx2check) links
// nothing of it.
#include "readiness.hpp"

#include "avx2check/probe.h"
#include "avx2check/probe.hpp"

static_assert(avx2check::requirement_count == avx2check::detail::requirement_count);
static_assert(AVX2CHECK_REQUIREMENT_COUNT == avx2check::detail::requirement_count);

namespace avx2check {

namespace detail {

namespace {

// The requirements of requirement register where that value fails.
uint32_t failed_in(requirement_reg where, uint64_t value) {
  uint32_t failed = 0;
  for (int i = 0; i < requirement_count; ++i) {
    const requirement& r = requirements[i];
    if (r.where == where && (value & r.mask) != r.mask) failed |= 1u << i;
  }
  return failed;
}

}  // namespace

uint32_t find_missing(cpuid_reader cpuid, xcr0_reader xcr0) {
  // A leaf not queried reads as all zeros: every requirement in it fails.
  cpuid_regs features{0, 0, 0, 0};
  cpuid_regs structured_features{0, 0, 0, 0};
  cpuid_regs amd_features{0, 0, 0, 0};

  const cpuid_regs basic_limit = cpuid(leaf_basic_limit, 0);
  const auto highest_basic_leaf = static_cast<int32_t>(basic_limit.eax);
  if (highest_basic_leaf >= static_cast<int32_t>(leaf_features)) {
    features = cpuid(leaf_features, 0);
  }
  if (highest_basic_leaf >= static_cast<int32_t>(leaf_structured_features)) {
    structured_features = cpuid(leaf_structured_features, 0);
  }
  const cpuid_regs extended_range_limit = cpuid(leaf_extended_range_limit, 0);
  if (extended_range_limit.eax >= leaf_amd_features) {
    amd_features = cpuid(leaf_amd_features, 0);
  }

  uint64_t saved_state = 0;  // XCR0 as far as it is known: nothing, unless XGETBV may run
  if ((features.ecx & leaf1_ecx_xgetbv_usable) == leaf1_ecx_xgetbv_usable) {
    saved_state = xcr0();
  }

  return failed_in(requirement_reg::leaf1_ecx, features.ecx) |
         failed_in(requirement_reg::leaf1_edx, features.edx) |
         failed_in(requirement_reg::leaf7_ebx, structured_features.ebx) |
         failed_in(requirement_reg::leaf80000001_ecx, amd_features.ecx) |
         failed_in(requirement_reg::xcr0, saved_state);
}

}  // namespace detail

namespace {

// Puts the names of the requirements this machine fails into names, in
// order, and returns how many. Names go straight into the caller's array:
// no copy of a list, which the compiler would make a call of memcpy.
int put_missing_names(const char** names) {
  const uint32_t missing = detail::find_missing(detail::read_cpuid, detail::read_xcr0);
  int count = 0;
  for (int i = 0; i < detail::requirement_count; ++i) {
    if ((missing & (1u << i)) != 0) names[count++] = detail::requirements[i].name;
  }
  return count;
}

}  // namespace

missing_requirements_list missing_requirements() noexcept {
  missing_requirements_list list{0, {}};
  list.count = put_missing_names(list.names);
  return list;
}

}  // namespace avx2check

// The same list as avx2check::missing_requirements, into the caller's array.
extern "C" int avx2check_missing_requirements(const char* names[AVX2CHECK_REQUIREMENT_COUNT]) {
  return avx2check::put_missing_names(names);
}
