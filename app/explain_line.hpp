// The line avx2check-explain prints: the verdict, the requirements this
// machine fails, the hypervisor it runs under, its x86-64 level, its
// processor's vendor and brand, and the cause of a false verdict, as one
// JSON object. Read
// through the probe's function-pointer seam, so that tests can play any
// processor; private to the tool.
#ifndef AVX2CHECK_EXPLAIN_LINE_HPP
#define AVX2CHECK_EXPLAIN_LINE_HPP

#include <stddef.h>
#include <stdint.h>

#include "readiness.hpp"

namespace avx2check::detail {

// Where leaf 1 sets the hypervisor bit (leaf1_ecx_hypervisor), leaf
// 0x40000000 gives the hypervisor's signature in EBX, ECX and EDX.
inline constexpr uint32_t leaf_hypervisor = 0x40000000;
inline constexpr int hypervisor_signature_size = 12;

// Leaves 0x80000002 to 0x80000004 give the processor's brand string, 16
// bytes each in EAX, EBX, ECX and EDX.
inline constexpr uint32_t leaf_brand_first = 0x80000002;
inline constexpr uint32_t leaf_brand_last = 0x80000004;
inline constexpr int brand_size = 48;
inline constexpr int vendor_size = 12;

// Room for the longest line: every requirement missing and every byte of the
// signature, the vendor and the brand escaped as \u00XX, with the line's end
// and its terminating NUL.
inline constexpr size_t explanation_size = 1024;

// Writes the line, without its line end, into line and returns its length.
// Asks the verdict (decide_avx2_compatible), the missing requirements
// (find_missing), then, where leaf 1 sets the hypervisor bit, leaf
// 0x40000000, then the level (find_level), leaf 0 for the vendor, the brand
// leaves within the extended limit, and the cause (find_false_cause), each
// afresh through cpuid and xcr0.
size_t write_explanation(cpuid_reader cpuid, xcr0_reader xcr0, char (&line)[explanation_size]);

}  // namespace avx2check::detail

#endif  // AVX2CHECK_EXPLAIN_LINE_HPP
