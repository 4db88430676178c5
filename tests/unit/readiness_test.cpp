// The readiness decision against processors played by the tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fake_processor.hpp"

namespace avx2check::testing {

// Runs decide_on against made-up processors and checks both its verdict and the trail it leaves in
// session(): which CPUID leaves were asked, in what order, and how often XGETBV ran. The cases
// start from haswell, skylake_sp or bare_minimum and change bits or limits on a copy. The session
// is shared state that describes the latest decision, so its checks must follow the decide_on call
// they belong to. Loops expect the counts of a single run on every pass, so they rely on each
// decision starting a new record.
void PrintTo(const required_feature& f, std::ostream* os) { *os << f.name; }

namespace {

using query_list = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Pairs of leaf and sub-leaf. Tests of an early stop compare against a prefix of this list, so its
// order matters as much as its contents.
const query_list all_five = {{0x0, 0}, {0x1, 0}, {0x7, 0}, {0x80000000, 0}, {0x80000001, 0}};

struct bit_case {
  const char* name;
  reg where;
  unsigned bit;
};

// Takes the processor by value, so the shared base processors stay unchanged.
fake_processor with_bit(fake_processor cpu, reg where, unsigned bit, bool set) {
  with_register(cpu, where, [&](auto& value) {
    using value_type = std::remove_reference_t<decltype(value)>;
    // The 1 has the register's own type because XCR0 is 64 bits wide: a shift by 62 would overflow
    // a 32-bit 1.
    const value_type mask = value_type{1} << bit;
    value = set ? (value | mask) : (value & ~mask);
  });
  return cpu;
}

fake_processor with_bit(const fake_processor& cpu, const bit_case& c, bool set) {
  return with_bit(cpu, c.where, c.bit, set);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// bit_case.
void PrintTo(const bit_case& c, std::ostream* os) { *os << c.name; }

std::string case_name(const ::testing::TestParamInfo<bit_case>& info) { return info.param.name; }

// A required feature's row named for GoogleTest: SSE41, XCR0_SSE_state.
std::string feature_name(const ::testing::TestParamInfo<required_feature>& info) {
  std::string name;
  for (const char* c = info.param.name; *c != '\0'; ++c) {
    // GoogleTest accepts only letters, digits and underscores in these names, so SSE4.1 becomes
    // SSE41.
    if (*c != '.') name += *c;
  }
  // The affixes keep an XCR0 row apart from an instruction row of the same name, since test names
  // must be unique.
  return info.param.where == reg::xcr0 ? "XCR0_" + name + "_state" : name;
}

// Exactly the required bits of lib/cpp/required_features.hpp and not one more,
// at the lowest leaf limits that reach leaves 7 and 0x80000001.
fake_processor only_required_bits() {
  // The registers start at zero, so every set bit comes from the loop below.
  fake_processor cpu{basic_limit_needed, 0, 0, 0, extended_range_limit_needed, 0, 0};
  for (const required_feature& f : required_features) cpu = with_bit(cpu, f.where, f.bit, true);
  return cpu;
}
// Exposes a decision that demands a bit absent from the table, which the richer processors could
// hide by having it set.
const fake_processor bare_minimum = only_required_bits();

TEST(Readiness, ProcessorsThatMeetEveryRequirementPass) {
  for (const fake_processor& cpu : {haswell, skylake_sp, bare_minimum}) {
    EXPECT_TRUE(decide_on(cpu));
    EXPECT_EQ(session().cpuid_queries, all_five) << "every leaf asked once, in order, sub-leaf 0";
    EXPECT_EQ(session().xgetbv_count, 1);
  }
}

// Every required bit, taken away alone.
class RequiredBit : public ::testing::TestWithParam<required_feature> {};

TEST_P(RequiredBit, MissingAloneFails) {
  for (const fake_processor& base : {haswell, skylake_sp, bare_minimum}) {
    EXPECT_FALSE(decide_on(with_bit(base, GetParam().where, GetParam().bit, false)));
  }
}

INSTANTIATE_TEST_SUITE_P(Readiness, RequiredBit, ::testing::ValuesIn(required_features),
                         feature_name);

// Bits outside the list: the verdict must not move whichever way they are set.
class IgnoredBit : public ::testing::TestWithParam<bit_case> {};

// Tries both values because a base may already have the bit set or clear; one of the two calls is
// then a real change.
TEST_P(IgnoredBit, ChangesNothing) {
  for (const fake_processor& base : {haswell, skylake_sp, bare_minimum}) {
    EXPECT_TRUE(decide_on(with_bit(base, GetParam(), false)));
    EXPECT_TRUE(decide_on(with_bit(base, GetParam(), true)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Readiness, IgnoredBit,
    ::testing::Values(
        bit_case{"CMPXCHG16B", reg::leaf1_ecx, 13}, bit_case{"LAHF_SAHF", reg::leaf80000001_ecx, 0},
        bit_case{"Hypervisor", reg::leaf1_ecx, 31}, bit_case{"AVX512F", reg::leaf7_ebx, 16},
        bit_case{"AVX512DQ", reg::leaf7_ebx, 17}, bit_case{"AVX512CD", reg::leaf7_ebx, 28},
        bit_case{"AVX512BW", reg::leaf7_ebx, 30}, bit_case{"AVX512VL", reg::leaf7_ebx, 31},
        bit_case{"XCR0_x87_state", reg::xcr0, 0}, bit_case{"XCR0_opmask_state", reg::xcr0, 5},
        bit_case{"XCR0_ZMM_Hi256_state", reg::xcr0, 6},
        bit_case{"XCR0_Hi16_ZMM_state", reg::xcr0, 7}, bit_case{"XCR0_AMX_state", reg::xcr0, 18},
        bit_case{"XCR0_high_word", reg::xcr0, 62}),
    case_name);

// Fails if a register is compared for equality with the required bits instead of being masked
// first.
TEST(Readiness, IgnoresEveryUnlistedBitTogether) {
  fake_processor everything = bare_minimum;
  everything.leaf1_ecx = ~0u;
  everything.leaf1_edx = ~0u;
  everything.leaf7_ebx = ~0u;
  everything.leaf80000001_ecx = ~0u;
  everything.xcr0 = ~std::uint64_t{0};
  EXPECT_TRUE(decide_on(everything));
}

struct limit_case {
  const char* name;
  std::uint32_t basic_limit;
  std::uint32_t extended_range_limit;
  bool verdict;
  std::size_t queries_made;  // how many of the five leaves, in order, were asked
  bool xgetbv_ran;
};

void PrintTo(const limit_case& c, std::ostream* os) { *os << c.name; }

class LeafLimits : public ::testing::TestWithParam<limit_case> {};

// A limit of 6 stops after leaf 0, so one query is expected. An extended limit of 0x80000000 is
// learned from the fourth query, so four are expected and leaf 0x80000001 is not asked.
TEST_P(LeafLimits, StopAtTheFirstMissingLeaf) {
  const limit_case& c = GetParam();
  fake_processor cpu = haswell;
  cpu.basic_limit = c.basic_limit;
  cpu.extended_range_limit = c.extended_range_limit;
  EXPECT_EQ(decide_on(cpu), c.verdict);
  EXPECT_EQ(session().cpuid_queries,
            query_list(all_five.begin(), all_five.begin() + static_cast<long>(c.queries_made)));
  EXPECT_EQ(session().xgetbv_count, c.xgetbv_ran ? 1 : 0);
}

// The two limits follow different rules. A basic limit with its top bit set fails, as a negative
// number would: 0x80000007 is refused though it exceeds 7 unsigned. The extended limit must be
// compared unsigned, because as signed numbers 0 and 0xD would both exceed 0x80000001 and pass.
INSTANTIATE_TEST_SUITE_P(
    Readiness, LeafLimits,
    ::testing::Values(limit_case{"BasicLimit6", 6, 0x80000008, false, 1, false},
                      limit_case{"BasicLimit0", 0, 0x80000008, false, 1, false},
                      limit_case{"BasicLimitExactly7", 7, 0x80000008, true, 5, true},
                      limit_case{"BasicLimitTopBitSet", 0x80000007, 0x80000008, false, 1, false},
                      limit_case{"BasicLimitAllOnes", 0xFFFFFFFF, 0x80000008, false, 1, false},
                      limit_case{"BasicLimitLargestPositive", 0x7FFFFFFF, 0x80000008, true, 5,
                                 true},
                      limit_case{"ExtendedLimitExactly80000000", 0xD, 0x80000000, false, 4, false},
                      limit_case{"ExtendedLimitZero", 0xD, 0, false, 4, false},
                      limit_case{"ExtendedLimitBasicLeafEcho", 0xD, 0xD, false, 4, false},
                      limit_case{"ExtendedLimitExactly80000001", 0xD, 0x80000001, true, 5, true},
                      limit_case{"ExtendedLimitAllOnes", 0xD, 0xFFFFFFFF, true, 5, true}),
    [](const ::testing::TestParamInfo<limit_case>& info) { return std::string(info.param.name); });

TEST(Readiness, WithoutOsxsaveNeitherLaterLeavesNorXgetbvRun) {
  // XGETBV faults when the OS has not enabled XSAVE, so it must never run.
  for (std::uint32_t cleared : {1u << 27, 1u << 26, (1u << 26) | (1u << 27)}) {
    fake_processor cpu = haswell;
    // Bit 26 is XSAVE and bit 27 is OSXSAVE; losing either one must be enough to stop.
    cpu.leaf1_ecx &= ~cleared;
    EXPECT_FALSE(decide_on(cpu));
    // Both bits are in leaf 1, so only leaves 0 and 1 have been asked.
    EXPECT_EQ(session().cpuid_queries, query_list(all_five.begin(), all_five.begin() + 2));
    EXPECT_EQ(session().xgetbv_count, 0);
  }
}

TEST(Readiness, AMissingInstructionStopsBeforeXgetbvButAfterAllFiveLeaves) {
  // One bit from each of the four CPUID feature registers, so a check skipped for any of them
  // shows up.
  const bit_case missing[] = {{"AVX", reg::leaf1_ecx, 28},
                              {"SSE2", reg::leaf1_edx, 26},
                              {"AVX2", reg::leaf7_ebx, 5},
                              {"LZCNT", reg::leaf80000001_ecx, 5}};
  for (const bit_case& c : missing) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decide_on(with_bit(haswell, c, false)));
    EXPECT_EQ(session().cpuid_queries, all_five);
    EXPECT_EQ(session().xgetbv_count, 0);
  }
}

// Bits 1 (SSE) and 2 (AVX) must both be set, so the test is xcr0 & 6 == 6. 0x5 lacks bit 1 and
// fails; 0xE7 & 6 is 6 and passes, whatever the other bits hold.
TEST(Readiness, OsWithoutAvxStateFailsAfterOneXgetbv) {
  struct {
    std::uint64_t xcr0;
    bool verdict;
  } const states[] = {
      {0x0, false}, {0x1, false}, {0x2, false}, {0x3, false}, {0x4, false},
      {0x5, false}, {0x6, true},  {0x7, true},  {0xE7, true}, {0x2E7, true},
  };
  for (const auto& state : states) {
    fake_processor cpu = haswell;
    cpu.xcr0 = state.xcr0;
    EXPECT_EQ(decide_on(cpu), state.verdict) << "XCR0 = " << state.xcr0;
    EXPECT_EQ(session().cpuid_queries, all_five);
    EXPECT_EQ(session().xgetbv_count, 1);
  }
}

}  // namespace
}  // namespace avx2check::testing
