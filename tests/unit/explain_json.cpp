// Prints avx2check-explain's line for many processors played here, each
// after the hypervisor signature it was given (24 hex digits, or "none"
// where leaf 1 gives no hypervisor bit) and a tab, for explain_json.py to parse:
// every byte value at every place of the signature, and signatures and
// processors from a fixed seed.
#include <stdio.h>

#include <cstdint>

#include "explain_line.hpp"
#include "fake_processor.hpp"

namespace {

using avx2check::testing::fake_processor;

unsigned char signature[12];

std::uint32_t register_of(int first) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | signature[first + i];
  return value;
}

avx2check::detail::cpuid_regs cpuid_with_hypervisor(std::uint32_t leaf, std::uint32_t subleaf) {
  if (leaf == 0x40000000) return {0x40000001, register_of(0), register_of(4), register_of(8)};
  return avx2check::testing::fake_cpuid(leaf, subleaf);
}

void print_line(const fake_processor& cpu) {
  avx2check::testing::session() = avx2check::testing::fake_session{cpu, {}, 0};
  char line[avx2check::detail::explanation_size];
  avx2check::detail::write_explanation(cpuid_with_hypervisor, avx2check::testing::fake_xcr0, line);
  // No hypervisor bit, or no leaf 1 to hold it: no signature.
  if ((cpu.leaf1_ecx >> 31) == 0 || cpu.basic_limit == 0) {
    printf("none");
  } else {
    for (unsigned char byte : signature) printf("%02x", byte);
  }
  printf("\t%s\n", line);
}

std::uint32_t state = 0x9E3779B9;
std::uint32_t next() {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

}  // namespace

int main() {
  fake_processor kvm = avx2check::testing::haswell;
  kvm.leaf1_ecx |= 1u << 31;
  for (int place = 0; place < 12; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      for (int i = 0; i < 12; ++i) signature[i] = static_cast<unsigned char>(i < place ? 'K' : 0);
      signature[place] = static_cast<unsigned char>(byte);
      print_line(kvm);
    }
  }
  for (int i = 0; i < 4000; ++i) {
    for (unsigned char& byte : signature) byte = static_cast<unsigned char>(next());
    fake_processor cpu{next() % 16, next(), next(), next(), 0x80000000 + next() % 4,
                       next(),      next()};
    print_line(cpu);
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
