// Picks a build by the in-process verdict, and prints it the way the tool does.
// The level and the cause, from the same header and library, must agree
// with it.
#include <stdio.h>

#include "avx2check/probe.hpp"

int main() {
  const bool verdict = avx2check::is_avx2_compatible();
  const int level = avx2check::x86_64_level();
  const avx2check::false_cause cause = avx2check::cause_of_false();
  if (level < 0 || level > 4 || (cause == avx2check::false_cause::none) != verdict) {
    fprintf(stderr, "level %d and cause %d do not fit the verdict %d\n", level,
            static_cast<int>(cause), verdict ? 1 : 0);
    return 1;
  }
  puts(verdict ? "{\"avx2_compatible\":true}" : "{\"avx2_compatible\":false}");
  return 0;
}
