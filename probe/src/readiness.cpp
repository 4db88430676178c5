#include "readiness.hpp"

#include "avx2check/probe.h"
#include "avx2check/probe.hpp"

namespace avx2check {

namespace detail {

bool decide_avx2_compatible(cpuid_reader cpuid, xcr0_reader xcr0) {
  // Leaf 0 gives the highest basic leaf. A value with the top bit set is no
  // real limit, so it is read as signed and fails like any value below 7.
  const cpuid_regs basic_limit = cpuid(leaf_basic_limit, 0);
  const auto highest_basic_leaf = static_cast<int32_t>(basic_limit.eax);
  if (highest_basic_leaf < static_cast<int32_t>(leaf_structured_features)) {
    return false;  // leaf 7, home of AVX2 and BMI, is not there
  }

  const cpuid_regs features = cpuid(leaf_features, 0);
  if ((features.ecx & leaf1_ecx_xgetbv_usable) != leaf1_ecx_xgetbv_usable) {
    return false;  // without XSAVE enabled by the OS there is no AVX state and XGETBV faults
  }

  const cpuid_regs structured_features = cpuid(leaf_structured_features, 0);

  const cpuid_regs extended_range_limit = cpuid(leaf_extended_range_limit, 0);
  if (extended_range_limit.eax < leaf_amd_features) {
    return false;  // leaf 0x80000001, home of LZCNT, is not there
  }

  const cpuid_regs amd_features = cpuid(leaf_amd_features, 0);

  if ((features.ecx & leaf1_ecx_required) != leaf1_ecx_required) {
    return false;  // a required feature of leaf 1 ECX is missing
  }
  if ((features.edx & leaf1_edx_required) != leaf1_edx_required) {
    return false;  // no SSE2
  }
  if ((structured_features.ebx & leaf7_ebx_required) != leaf7_ebx_required) {
    return false;  // a required feature of leaf 7 is missing
  }
  if ((amd_features.ecx & leaf80000001_ecx_required) != leaf80000001_ecx_required) {
    return false;  // no LZCNT
  }

  // The instructions exist; the OS must also save the XMM and YMM registers
  // across context switches, or AVX code would see them corrupted.
  return (xcr0() & xcr0_required) == xcr0_required;
}

}  // namespace detail

bool is_avx2_compatible() noexcept {
  return detail::decide_avx2_compatible(detail::read_cpuid, detail::read_xcr0);
}

}  // namespace avx2check

// The C interface: the same verdict as 1 or 0.
extern "C" int avx2check_is_avx2_compatible() { return avx2check::is_avx2_compatible() ? 1 : 0; }
