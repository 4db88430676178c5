/* Public C interface of the AVX2 readiness probe, for C99 and later, and for
   C++. */
#ifndef AVX2CHECK_PROBE_H
#define AVX2CHECK_PROBE_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when this processor implements every extension that code built for the
   x86-64-v3 (AVX2) level may use, and the operating system saves and restores
   the SSE and AVX register state; 0 otherwise. The same verdict as
   avx2check::is_avx2_compatible() in avx2check/probe.hpp. Asks the processor
   afresh on each call (CPUID and XGETBV); keeps nothing between calls. */
int avx2check_is_avx2_compatible(void);

#ifdef __cplusplus
}
#endif

#endif /* AVX2CHECK_PROBE_H */
