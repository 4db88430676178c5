// A Windows program that crashes: a write to address 0, which the compiler
// must keep because it goes through a volatile pointer it cannot know.
#include <stdint.h>

int main() {
  volatile uintptr_t address = 0;
  *reinterpret_cast<volatile int*>(address) = 1;
  return 0;
}
