// The list of missing requirements against processors played by the tests:
// its names and their order, the leaves and XGETBV it runs under the
// verdict's guards, and that it is empty exactly when the verdict is true.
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
using name_list = std::vector<std::string>;

const query_list all_five = {{0x0, 0}, {0x1, 0}, {0x7, 0}, {0x80000000, 0}, {0x80000001, 0}};

// Every requirement, in the order the README and doc/library.md give.
const name_list every_name = {"AVX",    "AVX2",   "BMI1",  "BMI2",    "F16C",     "FMA",
                              "LZCNT",  "MOVBE",  "SSE2",  "SSE3",    "SSSE3",    "SSE4.1",
                              "SSE4.2", "POPCNT", "XSAVE", "OSXSAVE", "XCR0.SSE", "XCR0.AVX"};
const name_list both_xcr0 = {"XCR0.SSE", "XCR0.AVX"};

name_list names_of(std::uint32_t missing) {
  name_list names;
  for (int i = 0; i < detail::requirement_count; ++i) {
    if ((missing >> i & 1) != 0) names.emplace_back(detail::requirements[i].name);
  }
  EXPECT_EQ(missing >> detail::requirement_count, 0u) << "a bit past the last requirement";
  return names;
}

// The list for cpu, starting a fresh record of the queries.
name_list missing_on(const fake_processor& cpu) {
  session() = fake_session{cpu, {}, 0};
  return names_of(detail::find_missing(fake_cpuid, fake_xcr0));
}

fake_processor without(fake_processor cpu, const required_feature& f) {
  with_register(cpu, f.where, [&](auto& value) {
    using value_type = std::remove_reference_t<decltype(value)>;
    value &= ~(value_type{1} << f.bit);
  });
  return cpu;
}

std::string name_of(const required_feature& f) {
  return f.where == reg::xcr0 ? std::string("XCR0.") + f.name : std::string(f.name);
}

fake_processor only_required_bits() {
  fake_processor cpu{basic_limit_needed, 0, 0, 0, extended_range_limit_needed, 0, 0};
  for (const required_feature& f : required_features) {
    with_register(cpu, f.where, [&](auto& value) {
      using value_type = std::remove_reference_t<decltype(value)>;
      value |= value_type{1} << f.bit;
    });
  }
  return cpu;
}
const fake_processor bare_minimum = only_required_bits();

TEST(Missing, NoneOnProcessorsThatMeetEveryRequirement) {
  for (const fake_processor& cpu : {haswell, skylake_sp, bare_minimum}) {
    EXPECT_EQ(missing_on(cpu), name_list{});
    EXPECT_EQ(session().cpuid_queries, all_five);
    EXPECT_EQ(session().xgetbv_count, 1);
  }
}

// Each required bit taken away alone is named alone, and nothing else is;
// without XSAVE or OSXSAVE, XGETBV does not run and both XCR0 names join it.
TEST(Missing, EachRequiredBitAloneIsNamedAlone) {
  for (const required_feature& f : required_features) {
    SCOPED_TRACE(name_of(f));
    const bool guards_xgetbv = f.where == reg::leaf1_ecx && (f.bit == 26 || f.bit == 27);
    name_list expected = {name_of(f)};
    if (guards_xgetbv) expected.insert(expected.end(), both_xcr0.begin(), both_xcr0.end());
    for (const fake_processor& base : {haswell, skylake_sp, bare_minimum}) {
      EXPECT_EQ(missing_on(without(base, f)), expected);
      EXPECT_EQ(session().cpuid_queries, all_five) << "every leaf within the limits is asked";
      EXPECT_EQ(session().xgetbv_count, guards_xgetbv ? 0 : 1);
    }
  }
}

TEST(Missing, EveryRequirementAtOnceInTheFixedOrder) {
  const fake_processor nothing{0xD, 0, 0, 0, 0x80000008, 0, 0};
  EXPECT_EQ(missing_on(nothing), every_name);
  EXPECT_EQ(session().xgetbv_count, 0);
  // With XGETBV allowed and XCR0 empty, the OS's two join the processor's.
  fake_processor only_xsave = nothing;
  only_xsave.leaf1_ecx = (1u << 26) | (1u << 27);
  name_list expected = every_name;
  expected.erase(expected.begin() + 14, expected.begin() + 16);  // XSAVE, OSXSAVE
  EXPECT_EQ(missing_on(only_xsave), expected);
  EXPECT_EQ(session().xgetbv_count, 1);
}

TEST(Missing, IgnoresEveryUnlistedBit) {
  fake_processor everything = bare_minimum;
  everything.leaf1_ecx = ~0u;
  everything.leaf1_edx = ~0u;
  everything.leaf7_ebx = ~0u;
  everything.leaf80000001_ecx = ~0u;
  everything.xcr0 = ~std::uint64_t{0};
  EXPECT_EQ(missing_on(everything), name_list{});
}

struct limit_case {
  const char* name;
  std::uint32_t basic_limit;
  std::uint32_t extended_range_limit;
  name_list missing;
  query_list queries;
  bool xgetbv_runs;
};

void PrintTo(const limit_case& c, std::ostream* os) { *os << c.name; }

const name_list leaf1 = {"AVX",   "F16C",   "FMA",    "MOVBE",  "SSE2",  "SSE3",
                         "SSSE3", "SSE4.1", "SSE4.2", "POPCNT", "XSAVE", "OSXSAVE"};
const name_list no_basic_leaves = {"AVX",    "AVX2",  "BMI1",    "BMI2",     "F16C",    "FMA",
                                   "MOVBE",  "SSE2",  "SSE3",    "SSSE3",    "SSE4.1",  "SSE4.2",
                                   "POPCNT", "XSAVE", "OSXSAVE", "XCR0.SSE", "XCR0.AVX"};
const query_list only_extended = {{0x0, 0}, {0x80000000, 0}, {0x80000001, 0}};

class MissingLeafLimits : public ::testing::TestWithParam<limit_case> {};

// A leaf beyond its limit is never asked, and its features count as missing;
// a basic limit with its top bit set reads as negative, below every leaf.
TEST_P(MissingLeafLimits, NameTheLeafNotAsked) {
  const limit_case& c = GetParam();
  fake_processor cpu = haswell;
  cpu.basic_limit = c.basic_limit;
  cpu.extended_range_limit = c.extended_range_limit;
  EXPECT_EQ(missing_on(cpu), c.missing);
  EXPECT_EQ(session().cpuid_queries, c.queries);
  EXPECT_EQ(session().xgetbv_count, c.xgetbv_runs ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Missing, MissingLeafLimits,
    ::testing::Values(
        limit_case{"BasicLimit6",
                   6,
                   0x80000008,
                   {"AVX2", "BMI1", "BMI2"},
                   {{0x0, 0}, {0x1, 0}, {0x80000000, 0}, {0x80000001, 0}},
                   true},
        limit_case{"BasicLimit1",
                   1,
                   0x80000008,
                   {"AVX2", "BMI1", "BMI2"},
                   {{0x0, 0}, {0x1, 0}, {0x80000000, 0}, {0x80000001, 0}},
                   true},
        limit_case{"BasicLimit0", 0, 0x80000008, no_basic_leaves, only_extended, false},
        limit_case{"BasicLimitTopBitSet", 0x80000007, 0x80000008, no_basic_leaves, only_extended,
                   false},
        limit_case{"BasicLimitAllOnes", 0xFFFFFFFF, 0x80000008, no_basic_leaves, only_extended,
                   false},
        limit_case{"BasicLimitLargestPositive", 0x7FFFFFFF, 0x80000008, {}, all_five, true},
        limit_case{"ExtendedLimitExactly80000000",
                   0xD,
                   0x80000000,
                   {"LZCNT"},
                   {{0x0, 0}, {0x1, 0}, {0x7, 0}, {0x80000000, 0}},
                   true},
        limit_case{"ExtendedLimitBasicLeafEcho",
                   0xD,
                   0xD,
                   {"LZCNT"},
                   {{0x0, 0}, {0x1, 0}, {0x7, 0}, {0x80000000, 0}},
                   true},
        limit_case{"ExtendedLimitExactly80000001", 0xD, 0x80000001, {}, all_five, true},
        limit_case{"BothLimitsLow",
                   6,
                   0x80000000,
                   {"AVX2", "BMI1", "BMI2", "LZCNT"},
                   {{0x0, 0}, {0x1, 0}, {0x80000000, 0}},
                   true}),
    [](const ::testing::TestParamInfo<limit_case>& info) { return std::string(info.param.name); });

TEST(Missing, XcrZeroStatesNameTheComponentsTheOsLeavesOut) {
  struct {
    std::uint64_t xcr0;
    name_list missing;
  } const states[] = {
      {0x0, both_xcr0},    {0x1, both_xcr0},    {0x2, {"XCR0.AVX"}},
      {0x3, {"XCR0.AVX"}}, {0x4, {"XCR0.SSE"}}, {0x5, {"XCR0.SSE"}},
      {0x6, {}},           {0xE7, {}},          {0x2E5, {"XCR0.SSE"}},
  };
  for (const auto& state : states) {
    fake_processor cpu = haswell;
    cpu.xcr0 = state.xcr0;
    EXPECT_EQ(missing_on(cpu), state.missing) << "XCR0 = " << state.xcr0;
    EXPECT_EQ(session().xgetbv_count, 1);
  }
}

// The list is empty exactly when the verdict is true, on processors made of
// every combination of a few bits around each requirement and the limits.
TEST(Missing, EmptyExactlyWhenTheVerdictIsTrue) {
  std::uint32_t state = 0x2545F491;  // a fixed seed: the same processors every run
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  const std::uint32_t basic_limits[] = {0, 1, 6, 7, 0xD, 0x80000007};
  const std::uint32_t extended_limits[] = {0, 0x80000000, 0x80000001, 0x80000008};
  int trues = 0;
  for (int i = 0; i < 20000; ++i) {
    fake_processor cpu = bare_minimum;
    // Take away each required bit with a chance of 1 in 16, so that about a
    // third of the processors meet every requirement.
    for (const required_feature& f : required_features) {
      if ((next() & 0xF) == 0) cpu = without(cpu, f);
    }
    cpu.basic_limit = (next() & 3) == 0 ? basic_limits[next() % 6] : 0xD;
    cpu.extended_range_limit = (next() & 3) == 0 ? extended_limits[next() % 4] : 0x80000008;
    const bool verdict = decide_on(cpu);
    trues += verdict ? 1 : 0;
    EXPECT_EQ(missing_on(cpu).empty(), verdict)
        << "basic limit " << cpu.basic_limit << ", extended limit " << cpu.extended_range_limit
        << ", leaf 1 ECX " << cpu.leaf1_ecx << ", XCR0 " << cpu.xcr0;
  }
  EXPECT_GT(trues, 1000) << "too few processors that answer true to compare";
  EXPECT_LT(trues, 19000) << "too few processors that answer false to compare";
}

// The public functions on this machine: the C++ list and the C one are the
// same names, and empty exactly when the verdict is true.
TEST(Missing, PublicFunctionsAgreeOnThisMachine) {
  const missing_requirements_list list = missing_requirements();
  ASSERT_GE(list.count, 0);
  ASSERT_LE(list.count, requirement_count);
  EXPECT_EQ(list.count == 0, is_avx2_compatible());
  const char* names[AVX2CHECK_REQUIREMENT_COUNT] = {};
  const int count = avx2check_missing_requirements(names);
  ASSERT_EQ(count, list.count);
  for (int i = 0; i < count; ++i) EXPECT_STREQ(names[i], list.names[i]);
  EXPECT_EQ(count == 0, avx2check_is_avx2_compatible() == 1);
}

}  // namespace
}  // namespace avx2check::testing
