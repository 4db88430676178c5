// Picks a build by the in-process verdict, and prints it the way the tool does.
#include <stdio.h>

#include "avx2check/probe.hpp"

int main() {
  puts(avx2check::is_avx2_compatible() ? "{\"avx2_compatible\":true}"
                                       : "{\"avx2_compatible\":false}");
  return 0;
}
