/* Picks a build by the in-process verdict through the C interface, and prints
   it the way the tool does. */
#include <stdio.h>

#include "avx2check/probe.h"

int main(void) {
  const int verdict = avx2check_is_avx2_compatible();
  if (verdict != 0 && verdict != 1) {
    printf("avx2check_is_avx2_compatible() returned %d\n", verdict);
    return 1;
  }
  puts(verdict ? "{\"avx2_compatible\":true}" : "{\"avx2_compatible\":false}");
  return 0;
}
