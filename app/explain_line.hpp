// The line avx2check-explain prints: the verdict, the requirements this
// machine fails and the hypervisor it runs under, as one JSON object. Read
// through the probe's function-pointer seam, so that tests can play any
// processor; private to the tool.
#ifndef AVX2CHECK_EXPLAIN_LINE_HPP
#define AVX2CHECK_EXPLAIN_LINE_HPP

#include <stddef.h>
#include <stdint.h>

#include "readiness.hpp"

namespace avx2check::detail {

// CPUID leaf 1 ECX bit 31: a hypervisor says it is there; its leaf
// 0x40000000 then gives its signature in EBX, ECX and EDX.
inline constexpr uint32_t leaf1_ecx_hypervisor = 1u << 31;
inline constexpr uint32_t leaf_hypervisor = 0x40000000;
inline constexpr int hypervisor_signature_size = 12;

// Room for the longest line: every requirement missing and every byte of the
// signature escaped as \u00XX, with the line's end and its terminating NUL.
inline constexpr size_t explanation_size = 512;

// Writes the line, without its line end, into line and returns its length.
// Asks the verdict (decide_avx2_compatible), the missing requirements
// (find_missing) and then, where leaf 1 sets the hypervisor bit, leaf
// 0x40000000, each afresh through cpuid and xcr0.
size_t write_explanation(cpuid_reader cpuid, xcr0_reader xcr0, char (&line)[explanation_size]);

}  // namespace avx2check::detail

#endif  // AVX2CHECK_EXPLAIN_LINE_HPP
