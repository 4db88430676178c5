/* Picks a build by the in-process verdict through the C interface, and prints
   it the way the tool does. The level and the cause, from the same headers
   and library, must agree with it. */
#include <stdio.h>

#include "avx2check/probe.h"

int main(void) {
  const int verdict = avx2check_is_avx2_compatible();
  const int level = avx2check_x86_64_level();
  const int cause = avx2check_cause_of_false();
  if (verdict != 0 && verdict != 1) {
    printf("avx2check_is_avx2_compatible() returned %d\n", verdict);
    return 1;
  }
  if (level < 0 || level > 4 || (cause == AVX2CHECK_CAUSE_NONE) != (verdict == 1) ||
      (cause != AVX2CHECK_CAUSE_NONE && cause != AVX2CHECK_CAUSE_OS &&
       cause != AVX2CHECK_CAUSE_HYPERVISOR && cause != AVX2CHECK_CAUSE_PROCESSOR)) {
    fprintf(stderr, "level %d and cause %d do not fit the verdict %d\n", level, cause, verdict);
    return 1;
  }
  puts(verdict ? "{\"avx2_compatible\":true}" : "{\"avx2_compatible\":false}");
  return 0;
}
