// Prints lib/cpp/required_features.hpp for the doc tests, one feature a line:
// where the bit lies, the bit, the feature's name and who sets it, separated
// by tabs:
//
//   CPUID.1:ECX	28	AVX	processor
//   XCR0	2	AVX	os
//
// Leaves as doc/library.md writes them: 1, 7.0 (sub-leaf 0), 0x80000001.
#include <stdio.h>

#include "required_features.hpp"

namespace {

const char* where_named(avx2check::testing::reg where) {
  using avx2check::testing::reg;
  switch (where) {
    case reg::leaf1_ecx:
      return "CPUID.1:ECX";
    case reg::leaf1_edx:
      return "CPUID.1:EDX";
    case reg::leaf7_ebx:
      return "CPUID.7.0:EBX";
    case reg::leaf80000001_ecx:
      return "CPUID.0x80000001:ECX";
    case reg::xcr0:
      break;
  }
  return "XCR0";
}

}  // namespace

int main() {
  using avx2check::testing::set_by;
  for (const avx2check::testing::required_feature& f : avx2check::testing::required_features) {
    printf("%s\t%u\t%s\t%s\n", where_named(f.where), f.bit, f.name,
           f.by == set_by::os ? "os" : "processor");
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
