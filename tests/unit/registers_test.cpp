// The two instructions on the processor running the tests, checked against
// facts the processor makers document and with the kernel's own reading.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <string>

#include "cannot_run_here.hpp"
#include "readiness.hpp"

namespace avx2check::detail {
namespace {

// The vendor string as the kernel read it with its own CPUID, from the
// "vendor_id" line of /proc/cpuinfo; empty where there is no such file
// (Windows, Wine). The kernel prints the 12 bytes as they are, spaces
// included.
std::string vendor_the_kernel_read() {
#if defined(__linux__)
  std::ifstream cpuinfo("/proc/cpuinfo");
  const std::string key = "vendor_id\t: ";
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  }
#endif
  return {};
}

TEST(Registers, LeafZeroSpellsAVendorInEbxEdxEcxOrder) {
  const cpuid_regs leaf0 = read_cpuid(0, 0);
  const std::uint32_t words[] = {leaf0.ebx, leaf0.edx, leaf0.ecx};
  std::string vendor;
  for (std::uint32_t word : words) {
    for (int byte = 0; byte < 4; ++byte) vendor += static_cast<char>((word >> (8 * byte)) & 0xFF);
  }
  for (char c : vendor) EXPECT_TRUE(std::isprint(static_cast<unsigned char>(c))) << vendor;
  const std::string kernel = vendor_the_kernel_read();
  if (!kernel.empty()) {
    EXPECT_EQ(vendor, kernel) << "the kernel reads another vendor string";
  }
}

TEST(Registers, SubLeafReachesTheProcessor) {
  // Leaf 0xD sub-leaf 2 describes the AVX state: 256 bytes at offset 576 of
  // the XSAVE area. Sub-leaf 0 answers with a bitmap and a total size instead.
  if (static_cast<std::int32_t>(read_cpuid(0, 0).eax) < 0xD ||
      (read_cpuid(1, 0).ecx & leaf1_ecx_avx) == 0) {
    AVX2CHECK_CANNOT_RUN_HERE("this processor has no AVX state to describe");
  }
  const cpuid_regs avx_state = read_cpuid(0xD, 2);
  EXPECT_EQ(avx_state.eax, 256u);
  EXPECT_EQ(avx_state.ebx, 576u);
}

TEST(Registers, Xcr0IsASubsetOfWhatLeafDOffers) {
  if ((read_cpuid(1, 0).ecx & leaf1_ecx_xgetbv_usable) != leaf1_ecx_xgetbv_usable) {
    AVX2CHECK_CANNOT_RUN_HERE("the operating system has not enabled XGETBV here");
  }
  const std::uint64_t xcr0 = read_xcr0();
  const cpuid_regs offered = read_cpuid(0xD, 0);
  const std::uint64_t supported = (static_cast<std::uint64_t>(offered.edx) << 32) | offered.eax;
  EXPECT_EQ(xcr0 & 1u, 1u) << "x87 state is always enabled";
  EXPECT_EQ(xcr0 & ~supported, 0u) << std::hex << "XCR0 " << xcr0 << " offered " << supported;
}

}  // namespace
}  // namespace avx2check::detail
