// Prints the probe's one table of requirements (probe/src/readiness.hpp), one
// name a line in their fixed order, and who sets each, separated by a tab:
//
//   AVX	processor
//   XCR0.AVX	os
//
// The names and the order every other list must give.
#include <stdio.h>

#include "readiness.hpp"

int main() {
  for (const avx2check::detail::requirement& r : avx2check::detail::requirements) {
    printf("%s\t%s\n", r.name, r.by == avx2check::detail::set_by::os ? "os" : "processor");
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
