// avx2check-explain's line against processors played by the tests, with a
// hypervisor's leaf 0x40000000 where leaf 1 says one is there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "explain_line.hpp"
#include "fake_processor.hpp"

namespace avx2check::testing {
namespace {

// The 12 bytes of leaf 0x40000000's EBX, ECX and EDX, for the fake below.
unsigned char signature[12];
int hypervisor_queries = 0;

std::uint32_t register_of(int first) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | signature[first + i];
  return value;
}

detail::cpuid_regs cpuid_with_hypervisor(std::uint32_t leaf, std::uint32_t subleaf) {
  if (leaf == 0x40000000) {
    ++hypervisor_queries;
    return {0x40000001, register_of(0), register_of(4), register_of(8)};
  }
  return fake_cpuid(leaf, subleaf);
}

constexpr std::uint32_t hypervisor_bit = 1u << 31;

std::string line_on(fake_processor cpu, const std::string& bytes) {
  for (std::size_t i = 0; i < sizeof signature; ++i) {
    signature[i] = static_cast<unsigned char>(i < bytes.size() ? bytes[i] : 0);
  }
  hypervisor_queries = 0;
  session() = fake_session{cpu, {}, 0};
  char line[detail::explanation_size];
  const std::size_t length = detail::write_explanation(cpuid_with_hypervisor, fake_xcr0, line);
  EXPECT_EQ(length, std::string(line).size());
  return line;
}

TEST(ExplainLine, NamesTheVerdictTheGapsAndTheHypervisor) {
  fake_processor kvm = haswell;
  kvm.leaf1_ecx |= hypervisor_bit;
  EXPECT_EQ(line_on(kvm, std::string("KVMKVMKVM\0\0\0", 12)),
            R"({"avx2_compatible":true,"missing":[],"hypervisor":"KVMKVMKVM","level":"x86-64-v3",)"
            R"("vendor":"GenuineIntel","brand":"","cause":null})");
  EXPECT_EQ(hypervisor_queries, 1);

  // A model that hides AVX2, BMI1, BMI2 and LZCNT: the README's example.
  fake_processor hidden = kvm;
  hidden.leaf7_ebx &= ~((1u << 3) | (1u << 5) | (1u << 8));
  hidden.leaf80000001_ecx &= ~(1u << 5);
  EXPECT_EQ(
      line_on(hidden, std::string("KVMKVMKVM\0\0\0", 12)),
      R"({"avx2_compatible":false,"missing":["AVX2","BMI1","BMI2","LZCNT"],"hypervisor":"KVMKVMKVM",)"
      R"("level":"x86-64-v2","vendor":"GenuineIntel","brand":"","cause":"hypervisor"})");

  fake_processor old_os = kvm;
  old_os.xcr0 = 0x3;
  EXPECT_EQ(line_on(old_os, "Microsoft Hv"),
            R"({"avx2_compatible":false,"missing":["XCR0.AVX"],"hypervisor":"Microsoft Hv",)"
            R"("level":"x86-64-v2","vendor":"GenuineIntel","brand":"","cause":"os"})");
}

TEST(ExplainLine, WithoutTheHypervisorBitItsLeafIsNotAsked) {
  EXPECT_EQ(line_on(haswell, "KVMKVMKVM"),
            R"({"avx2_compatible":true,"missing":[],"hypervisor":null,"level":"x86-64-v3",)"
            R"("vendor":"GenuineIntel","brand":"","cause":null})");
  EXPECT_EQ(hypervisor_queries, 0);
  // No leaf 1 to hold the bit: a basic limit of 0, or one read as negative.
  for (std::uint32_t limit : {0u, 0x80000007u}) {
    fake_processor cpu = haswell;
    cpu.leaf1_ecx |= hypervisor_bit;
    cpu.basic_limit = limit;
    EXPECT_EQ(
        line_on(cpu, "KVMKVMKVM"),
        R"({"avx2_compatible":false,"missing":["AVX","AVX2","BMI1","BMI2","F16C","FMA","MOVBE","SSE2",)"
        R"("SSE3","SSSE3","SSE4.1","SSE4.2","POPCNT","XSAVE","OSXSAVE","XCR0.SSE","XCR0.AVX"],)"
        R"("hypervisor":null,"level":null,"vendor":"GenuineIntel","brand":"","cause":"processor"})");
    EXPECT_EQ(hypervisor_queries, 0);
  }
}

TEST(ExplainLine, EscapesWhatJsonRequires) {
  fake_processor cpu = haswell;
  cpu.leaf1_ecx |= hypervisor_bit;
  struct {
    std::string bytes;
    const char* shown;
  } const cases[] = {
      {std::string("\"A\\B\x01\x1F\x7F\x80\xFF\0Z", 11),
       R"("\"A\\B\u0001\u001f\u007f\u0080\u00ff\u0000Z")"},
      {std::string(12, '\0'), R"("")"},
      {std::string("\0\0\0\0\0\0\0\0\0\0\0X", 12),
       R"("\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000X")"},
      {std::string("\n\r\t/ ~", 6), R"("\u000a\u000d\u0009/ ~")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(line_on(cpu, c.bytes),
              std::string(R"({"avx2_compatible":true,"missing":[],"hypervisor":)") + c.shown +
                  R"(,"level":"x86-64-v3","vendor":"GenuineIntel","brand":"","cause":null})");
  }
}

// The 48 bytes of leaves 0x80000002 to 0x80000004 and the 12 of leaf 0's
// vendor (EBX, EDX, ECX), for the fake below.
unsigned char brand[48];
unsigned char vendor[12];

std::uint32_t bytes_at(const unsigned char* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

detail::cpuid_regs cpuid_with_brand(std::uint32_t leaf, std::uint32_t subleaf) {
  if (leaf == 0x0) {
    return {session().cpu.basic_limit, bytes_at(vendor), bytes_at(vendor + 8),
            bytes_at(vendor + 4)};
  }
  if (leaf >= 0x80000002 && leaf <= 0x80000004) {
    const unsigned char* at = brand + 16 * (leaf - 0x80000002);
    return {bytes_at(at), bytes_at(at + 4), bytes_at(at + 8), bytes_at(at + 12)};
  }
  return fake_cpuid(leaf, subleaf);
}

// The members after the hypervisor, for a brand and a vendor given as bytes.
std::string tail_on(fake_processor cpu, const std::string& brand_bytes,
                    const std::string& vendor_bytes) {
  for (std::size_t i = 0; i < sizeof brand; ++i) {
    brand[i] = static_cast<unsigned char>(i < brand_bytes.size() ? brand_bytes[i] : 0);
  }
  for (std::size_t i = 0; i < sizeof vendor; ++i)
    vendor[i] = static_cast<unsigned char>(vendor_bytes[i]);
  session() = fake_session{cpu, {}, 0};
  char line[detail::explanation_size];
  detail::write_explanation(cpuid_with_brand, fake_xcr0, line);
  const std::string text = line;
  const std::size_t at = text.find(R"(,"level":)");
  return at == std::string::npos ? text : text.substr(at + 1);
}

TEST(ExplainLine, TheBrandWithoutItsNulsAndTheSpacesAroundIt) {
  const struct {
    std::string bytes;
    const char* shown;
  } cases[] = {
      // Intel pads in front, AMD behind; spaces inside stay.
      {" Intel(R) Core(TM) i7 CPU         920  @ 2.67GHz",
       R"("Intel(R) Core(TM) i7 CPU         920  @ 2.67GHz")"},
      {std::string("AMD EPYC 7763 64-Core Processor                 ", 48),
       R"("AMD EPYC 7763 64-Core Processor")"},
      {std::string("QEMU Virtual\0 CPU version 2.5+\0\0\0", 34),
       R"("QEMU Virtual CPU version 2.5+")"},
      {std::string("  \0 \0  ", 8), R"("")"},
      {"", R"("")"},
      {std::string("\"\\\x01\x7f\xff\t", 6), R"("\"\\\u0001\u007f\u00ff\u0009")"},
      {std::string(48, 'x'), nullptr},
  };
  for (const auto& c : cases) {
    const std::string shown = c.shown != nullptr ? c.shown : '"' + std::string(48, 'x') + '"';
    EXPECT_EQ(
        tail_on(haswell, c.bytes, "GenuineIntel"),
        R"("level":"x86-64-v3","vendor":"GenuineIntel","brand":)" + shown + R"(,"cause":null})");
  }
}

// The brand's leaves only where the extended limit reaches all three.
TEST(ExplainLine, NoBrandBelowItsLastLeaf) {
  for (std::uint32_t limit : {0x80000001u, 0x80000003u, 0xDu}) {
    fake_processor cpu = haswell;
    cpu.extended_range_limit = limit;
    const std::string tail = tail_on(cpu, "Intel Xeon", "GenuineIntel");
    EXPECT_NE(tail.find(R"("brand":null,)"), std::string::npos) << tail;
    for (const auto& query : session().cpuid_queries) {
      EXPECT_FALSE(query.first >= 0x80000002 && query.first <= 0x80000004) << tail;
    }
  }
  fake_processor cpu = haswell;
  cpu.extended_range_limit = 0x80000004;
  const std::string tail = tail_on(cpu, "Intel Xeon", "GenuineIntel");
  EXPECT_NE(tail.find(R"("brand":"Intel Xeon",)"), std::string::npos) << tail;
}

// Leaf 0's twelve bytes in EBX, EDX, ECX order, every one of them kept.
TEST(ExplainLine, TheVendorAsLeafZeroGivesIt) {
  EXPECT_EQ(tail_on(haswell, "B", "AuthenticAMD"),
            R"("level":"x86-64-v3","vendor":"AuthenticAMD","brand":"B","cause":null})");
  EXPECT_EQ(tail_on(haswell, "B", std::string("Ab\"\\\0\0\0\0\0\0\x80 ", 12)),
            R"("level":"x86-64-v3","vendor":"Ab\"\\\u0000\u0000\u0000\u0000\u0000\u0000\u0080 ",)"
            R"("brand":"B","cause":null})");
}

// Every requirement missing, under a hypervisor, and every byte of the
// signature, the vendor and the brand one that JSON must escape.
detail::cpuid_regs cpuid_all_escaped(std::uint32_t leaf, std::uint32_t) {
  constexpr std::uint32_t escaped = 0x01010101;
  switch (leaf) {
    case 0x0:
      return {0xD, escaped, escaped, escaped};
    case 0x1:
      return {0, 0, hypervisor_bit, 0};
    case 0x80000000:
      return {0x80000008, 0, 0, 0};
    case 0x40000000:
    case 0x80000002:
    case 0x80000003:
    case 0x80000004:
      return {escaped, escaped, escaped, escaped};
    default:
      return {0, 0, 0, 0};
  }
}

TEST(ExplainLine, TheLongestLineFits) {
  char buffer[detail::explanation_size];
  const std::size_t length = detail::write_explanation(cpuid_all_escaped, fake_xcr0, buffer);
  const std::string line = buffer;
  EXPECT_EQ(length, line.size());
  EXPECT_LT(line.size() + 3, detail::explanation_size);
  EXPECT_EQ(line.substr(line.size() - 21), R"("cause":"hypervisor"})") << line;
  std::string brand = R"("brand":")";
  for (int i = 0; i < 48; ++i) brand += R"(\u0001)";
  EXPECT_NE(line.find(brand + '"'), std::string::npos) << line;
}

}  // namespace
}  // namespace avx2check::testing
