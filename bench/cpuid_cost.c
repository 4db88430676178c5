/* Prints the mean wall time of one CPUID (leaf 1) on this machine, in
   nanoseconds. Under a hypervisor every CPUID traps, and that trap, five
   times over, is most of what avx2check adds to an empty program. */
#include <cpuid.h>
#include <stdio.h>
#include <time.h>

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(void) {
  enum { queries = 20000 };
  unsigned int eax, ebx, ecx, edx;
  long long start = now_ns();
  for (int i = 0; i < queries; ++i) __cpuid_count(1, 0, eax, ebx, ecx, edx);
  printf("%.0f\n", (double)(now_ns() - start) / queries);
  return 0;
}
