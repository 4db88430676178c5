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

/* How many requirements there are: every one of them can be missing at once. */
#define AVX2CHECK_REQUIREMENT_COUNT 18

/* The requirements of avx2check_is_avx2_compatible() that this machine fails,
   the same list as avx2check::missing_requirements() in avx2check/probe.hpp:
   puts their names in names[0] to names[n - 1] and returns n, 0 exactly when
   the verdict is 1. names has room for AVX2CHECK_REQUIREMENT_COUNT. Each name
   is a string literal of the library's, always in this order: AVX, AVX2, BMI1,
   BMI2, F16C, FMA, LZCNT, MOVBE, SSE2, SSE3, SSSE3, SSE4.1, SSE4.2, POPCNT,
   XSAVE, OSXSAVE, XCR0.SSE, XCR0.AVX. Asks the processor afresh on each call. */
int avx2check_missing_requirements(const char* names[AVX2CHECK_REQUIREMENT_COUNT]);

/* The highest x86-64 psABI level this processor and OS meet, as
   avx2check::x86_64_level() gives it: 1 for the baseline x86-64, 2, 3 and 4
   for x86-64-v2, x86-64-v3 and x86-64-v4, 0 below the baseline. Asks the
   processor afresh on each call. */
int avx2check_x86_64_level(void);

/* Why avx2check_is_avx2_compatible() is 0, as avx2check::cause_of_false()
   gives it: one of these. */
#define AVX2CHECK_CAUSE_NONE 0       /* the verdict is 1 */
#define AVX2CHECK_CAUSE_OS 1         /* the OS leaves out OSXSAVE or the state */
#define AVX2CHECK_CAUSE_HYPERVISOR 2 /* a feature is missing under a hypervisor */
#define AVX2CHECK_CAUSE_PROCESSOR 3  /* a feature is missing, no hypervisor */
int avx2check_cause_of_false(void);

#ifdef __cplusplus
}
#endif

#endif /* AVX2CHECK_PROBE_H */
