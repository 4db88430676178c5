// The x86-64 level and the cause of a false verdict, against processors
// played by the tests: each bit of each level's psABI list taken away alone,
// the XCR0 states, the leaf limits, and which of the three causes each gap
// has, with and without a hypervisor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "avx2check/probe.h"
#include "avx2check/probe.hpp"
#include "fake_processor.hpp"

namespace avx2check::testing {
namespace {

using query_list = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
const query_list all_five = {{0x0, 0}, {0x1, 0}, {0x7, 0}, {0x80000000, 0}, {0x80000001, 0}};

// The psABI's lists, bit by bit, where Intel's and AMD's manuals place each:
// the level that first needs it (1 the baseline x86-64, 2 to 4 x86-64-v2 to
// x86-64-v4).
struct level_bit {
  const char* name;
  std::uint32_t fake_processor::*where;
  unsigned bit;
  int level;
};
// clang-format off
const level_bit cpuid_level_bits[] = {
    {"CMOV",       &fake_processor::leaf1_edx,        15, 1},
    {"CX8",        &fake_processor::leaf1_edx,         8, 1},
    {"FPU",        &fake_processor::leaf1_edx,         0, 1},
    {"FXSR",       &fake_processor::leaf1_edx,        24, 1},
    {"MMX",        &fake_processor::leaf1_edx,        23, 1},
    {"SYSCALL",    &fake_processor::leaf80000001_edx, 11, 1},
    {"SSE",        &fake_processor::leaf1_edx,        25, 1},
    {"SSE2",       &fake_processor::leaf1_edx,        26, 1},
    {"LM",         &fake_processor::leaf80000001_edx, 29, 1},
    {"CMPXCHG16B", &fake_processor::leaf1_ecx,        13, 2},
    {"LAHF-SAHF",  &fake_processor::leaf80000001_ecx,  0, 2},
    {"POPCNT",     &fake_processor::leaf1_ecx,        23, 2},
    {"SSE3",       &fake_processor::leaf1_ecx,         0, 2},
    {"SSE4.1",     &fake_processor::leaf1_ecx,        19, 2},
    {"SSE4.2",     &fake_processor::leaf1_ecx,        20, 2},
    {"SSSE3",      &fake_processor::leaf1_ecx,         9, 2},
    {"AVX",        &fake_processor::leaf1_ecx,        28, 3},
    {"AVX2",       &fake_processor::leaf7_ebx,         5, 3},
    {"BMI1",       &fake_processor::leaf7_ebx,         3, 3},
    {"BMI2",       &fake_processor::leaf7_ebx,         8, 3},
    {"F16C",       &fake_processor::leaf1_ecx,        29, 3},
    {"FMA",        &fake_processor::leaf1_ecx,        12, 3},
    {"LZCNT",      &fake_processor::leaf80000001_ecx,  5, 3},
    {"MOVBE",      &fake_processor::leaf1_ecx,        22, 3},
    {"XSAVE",      &fake_processor::leaf1_ecx,        26, 3},
    {"OSXSAVE",    &fake_processor::leaf1_ecx,        27, 3},
    {"AVX512F",    &fake_processor::leaf7_ebx,        16, 4},
    {"AVX512BW",   &fake_processor::leaf7_ebx,        30, 4},
    {"AVX512CD",   &fake_processor::leaf7_ebx,        28, 4},
    {"AVX512DQ",   &fake_processor::leaf7_ebx,        17, 4},
    {"AVX512VL",   &fake_processor::leaf7_ebx,        31, 4},
};
// XCR0's state components: SSE and AVX for x86-64-v3, opmask, ZMM_Hi256 and
// Hi16_ZMM for x86-64-v4.
const std::pair<unsigned, int> xcr0_level_bits[] = {{1, 3}, {2, 3}, {5, 4}, {6, 4}, {7, 4}};
// clang-format on

// Exactly the bits of every level and not one more.
fake_processor only_level_bits() {
  fake_processor cpu{0xD, 0, 0, 0, 0x80000008, 0, 0};
  cpu.leaf80000001_edx = 0;
  for (const level_bit& b : cpuid_level_bits) cpu.*b.where |= 1u << b.bit;
  for (const auto& [bit, level] : xcr0_level_bits) cpu.xcr0 |= std::uint64_t{1} << bit;
  return cpu;
}
const fake_processor bare_v4 = only_level_bits();

int level_on(const fake_processor& cpu) {
  session() = fake_session{cpu, {}, 0};
  return detail::find_level(fake_cpuid, fake_xcr0);
}

TEST(Level, OfProcessorsThatMeetEachLevel) {
  EXPECT_EQ(level_on(bare_v4), 4);
  EXPECT_EQ(session().cpuid_queries, all_five);
  EXPECT_EQ(session().xgetbv_count, 1);
  EXPECT_EQ(level_on(skylake_sp), 4);
  EXPECT_EQ(level_on(haswell), 3);
  fake_processor everything = bare_v4;
  everything.leaf1_ecx = everything.leaf1_edx = everything.leaf7_ebx = ~0u;
  everything.leaf80000001_ecx = everything.leaf80000001_edx = ~0u;
  everything.xcr0 = ~std::uint64_t{0};
  EXPECT_EQ(level_on(everything), 4);
}

// Each bit of each level's list taken away alone leaves the level below it;
// OSXSAVE and XSAVE each also keep XGETBV from running.
TEST(Level, EachBitAloneTakesItsLevelAway) {
  for (const level_bit& b : cpuid_level_bits) {
    SCOPED_TRACE(b.name);
    fake_processor cpu = bare_v4;
    cpu.*b.where &= ~(1u << b.bit);
    EXPECT_EQ(level_on(cpu), b.level - 1);
    EXPECT_EQ(session().cpuid_queries, all_five);
    const bool guards_xgetbv =
        b.where == &fake_processor::leaf1_ecx && (b.bit == 26 || b.bit == 27);
    EXPECT_EQ(session().xgetbv_count, guards_xgetbv ? 0 : 1);
  }
  for (const auto& [bit, level] : xcr0_level_bits) {
    SCOPED_TRACE("XCR0 bit " + std::to_string(bit));
    fake_processor cpu = bare_v4;
    cpu.xcr0 &= ~(std::uint64_t{1} << bit);
    EXPECT_EQ(level_on(cpu), level - 1);
  }
}

TEST(Level, XcrZeroStates) {
  const struct {
    std::uint64_t xcr0;
    int level;
  } states[] = {
      {0x0, 2},  {0x1, 2},  {0x2, 2},  {0x3, 2},  {0x4, 2},   {0x5, 2},
      {0x6, 3},  {0x7, 3},  {0x27, 3}, {0x67, 3}, {0xA7, 3},  {0xC7, 3},
      {0xE7, 4}, {0xE6, 4}, {0xE3, 2}, {0xE5, 2}, {0x2E7, 4}, {0xE0, 2},
  };
  for (const auto& s : states) {
    fake_processor cpu = bare_v4;
    cpu.xcr0 = s.xcr0;
    EXPECT_EQ(level_on(cpu), s.level) << "XCR0 = " << s.xcr0;
    EXPECT_EQ(session().xgetbv_count, 1);
  }
}

// A leaf beyond its limit is not asked, and meets nothing: without leaf 7
// no AVX2, without leaf 0x80000001 no long mode, without leaf 1 nothing.
TEST(Level, LeavesBeyondTheLimitsMeetNothing) {
  const struct {
    std::uint32_t basic_limit;
    std::uint32_t extended_range_limit;
    int level;
    query_list queries;
  } cases[] = {
      {6, 0x80000008, 2, {{0x0, 0}, {0x1, 0}, {0x80000000, 0}, {0x80000001, 0}}},
      {1, 0x80000008, 2, {{0x0, 0}, {0x1, 0}, {0x80000000, 0}, {0x80000001, 0}}},
      {0, 0x80000008, 0, {{0x0, 0}, {0x80000000, 0}, {0x80000001, 0}}},
      {0x80000007, 0x80000008, 0, {{0x0, 0}, {0x80000000, 0}, {0x80000001, 0}}},
      {0xD, 0x80000000, 0, {{0x0, 0}, {0x1, 0}, {0x7, 0}, {0x80000000, 0}}},
      {0xD, 0xD, 0, {{0x0, 0}, {0x1, 0}, {0x7, 0}, {0x80000000, 0}}},
      {0xD, 0x80000001, 4, all_five},
      {0x7, 0x80000001, 4, all_five},
  };
  for (const auto& c : cases) {
    fake_processor cpu = bare_v4;
    cpu.basic_limit = c.basic_limit;
    cpu.extended_range_limit = c.extended_range_limit;
    EXPECT_EQ(level_on(cpu), c.level) << std::hex << c.basic_limit << " " << c.extended_range_limit;
    EXPECT_EQ(session().cpuid_queries, c.queries);
    EXPECT_EQ(session().xgetbv_count, c.basic_limit >= 1 && c.basic_limit < 0x80000000 ? 1 : 0);
  }
}

false_cause cause_on(const fake_processor& cpu) {
  session() = fake_session{cpu, {}, 0};
  return detail::find_false_cause(fake_cpuid, fake_xcr0);
}

const char* name_of(false_cause cause) {
  switch (cause) {
    case false_cause::none:
      return "none";
    case false_cause::os:
      return "os";
    case false_cause::hypervisor:
      return "hypervisor";
    case false_cause::processor:
      return "processor";
  }
  return "not a cause";
}

constexpr std::uint32_t hypervisor_bit = 1u << 31;

fake_processor with_hypervisor(fake_processor cpu) {
  cpu.leaf1_ecx |= hypervisor_bit;
  return cpu;
}

TEST(Cause, NoneWhenTheVerdictIsTrue) {
  for (const fake_processor& cpu : {haswell, skylake_sp, with_hypervisor(haswell)}) {
    EXPECT_STREQ(name_of(cause_on(cpu)), "none");
  }
}

// Only what the OS sets is missing: the cause is the OS's, under a
// hypervisor or not.
TEST(Cause, OsWhenOnlyWhatTheOsSetsIsMissing) {
  fake_processor no_osxsave = haswell;
  no_osxsave.leaf1_ecx &= ~(1u << 27);
  for (std::uint64_t xcr0 : {0x0u, 0x1u, 0x2u, 0x3u, 0x5u}) {
    fake_processor cpu = haswell;
    cpu.xcr0 = xcr0;
    for (const fake_processor& c :
         {cpu, with_hypervisor(cpu), no_osxsave, with_hypervisor(no_osxsave)}) {
      EXPECT_STREQ(name_of(cause_on(c)), "os") << "XCR0 = " << xcr0;
    }
  }
  EXPECT_EQ(session().xgetbv_count, 0) << "XGETBV runs only when OSXSAVE allows it";
}

// Any requirement CPUID gives taken away alone (XSAVE too: its XCR0 names
// come with it): the hypervisor's where leaf 1 says one is there, else the
// processor's; the same with the OS's requirements missing besides.
TEST(Cause, HypervisorOrProcessorWhenCpuidLacksARequirement) {
  for (const required_feature& f : required_features) {
    if (f.by == set_by::os) continue;
    SCOPED_TRACE(f.name);
    fake_processor cpu = haswell;
    with_register(cpu, f.where, [&](auto& value) { value &= ~(1u << f.bit); });
    EXPECT_STREQ(name_of(cause_on(cpu)), "processor");
    EXPECT_STREQ(name_of(cause_on(with_hypervisor(cpu))), "hypervisor");
    cpu.xcr0 = 0x3;
    EXPECT_STREQ(name_of(cause_on(cpu)), "processor");
    EXPECT_STREQ(name_of(cause_on(with_hypervisor(cpu))), "hypervisor");
  }
  // A leaf beyond its limit lacks its requirements too.
  fake_processor no_leaf7 = with_hypervisor(haswell);
  no_leaf7.basic_limit = 6;
  EXPECT_STREQ(name_of(cause_on(no_leaf7)), "hypervisor");
  fake_processor no_extended = haswell;
  no_extended.extended_range_limit = 0x80000000;
  EXPECT_STREQ(name_of(cause_on(no_extended)), "processor");
}

// Without leaf 1 there is no hypervisor bit to read: the processor's, and
// leaf 1 is never asked.
TEST(Cause, NoLeafOneNoHypervisor) {
  for (std::uint32_t limit : {0u, 0x80000007u}) {
    fake_processor cpu = with_hypervisor(haswell);
    cpu.basic_limit = limit;
    EXPECT_STREQ(name_of(cause_on(cpu)), "processor");
    for (const auto& query : session().cpuid_queries) EXPECT_NE(query.first, 0x1u);
  }
}

// The public functions on this machine: the C++ ones and the C ones agree,
// and with the verdict and the missing list.
TEST(LevelAndCause, PublicFunctionsAgreeOnThisMachine) {
  const int level = x86_64_level();
  EXPECT_GE(level, 0);
  EXPECT_LE(level, 4);
  EXPECT_EQ(avx2check_x86_64_level(), level);
  const false_cause cause = cause_of_false();
  EXPECT_EQ(avx2check_cause_of_false(), static_cast<int>(cause));
  EXPECT_EQ(cause == false_cause::none, is_avx2_compatible());
  EXPECT_EQ(cause == false_cause::none, missing_requirements().count == 0);
  if (level >= 3) {
    EXPECT_TRUE(is_avx2_compatible()) << "x86-64-v3 holds every requirement";
  }
}

}  // namespace
}  // namespace avx2check::testing
