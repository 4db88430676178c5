// avx2check's own verdict, is_avx2_compatible() and its C twin, as the
// tool links them: the probe's static library alone, with the two
// instructions played here. The functions below take the place of
// registers.cpp's read_cpuid and read_xcr0, so the linker takes nothing
// from the library but what the verdict needs. Two things must hold that no
// test of the decision function can see:
// - XGETBV runs only after every CPUID test has passed, in the public
//   function itself (a verdict read from the list of missing requirements
//   gives the same answers, but runs XGETBV whenever XSAVE and OSXSAVE are
//   set);
// - the verdict links none of the explaining code: each of its functions is
//   named here by a weak reference, which the linker leaves null unless
//   something the verdict needs brings that code in.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "avx2check/probe.h"
#include "avx2check/probe.hpp"
#include "fake_processor.hpp"

namespace avx2check::detail {

cpuid_regs read_cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  return testing::fake_cpuid(leaf, subleaf);
}

std::uint64_t read_xcr0() { return testing::fake_xcr0(); }

// The explaining code, by every name it has.
[[gnu::weak]] std::uint32_t find_missing(cpuid_reader cpuid, xcr0_reader xcr0);
[[gnu::weak]] int find_level(cpuid_reader cpuid, xcr0_reader xcr0);
[[gnu::weak]] false_cause find_false_cause(cpuid_reader cpuid, xcr0_reader xcr0);

}  // namespace avx2check::detail

namespace avx2check {
[[gnu::weak]] missing_requirements_list missing_requirements() noexcept;
[[gnu::weak]] int x86_64_level() noexcept;
[[gnu::weak]] false_cause cause_of_false() noexcept;
}  // namespace avx2check

extern "C" {
[[gnu::weak]] int avx2check_missing_requirements(const char* names[AVX2CHECK_REQUIREMENT_COUNT]);
[[gnu::weak]] int avx2check_x86_64_level(void);
[[gnu::weak]] int avx2check_cause_of_false(void);
}

namespace avx2check::testing {
namespace {

using query_list = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
const query_list all_five = {{0x0, 0}, {0x1, 0}, {0x7, 0}, {0x80000000, 0}, {0x80000001, 0}};

fake_processor without(fake_processor cpu, const required_feature& f) {
  with_register(cpu, f.where, [&](auto& value) {
    using value_type = std::remove_reference_t<decltype(value)>;
    value &= ~(value_type{1} << f.bit);
  });
  return cpu;
}

// Both public verdicts on cpu: they must agree; the record is the C one's.
bool verdict_on(const fake_processor& cpu) {
  session() = fake_session{cpu, {}, 0};
  const bool cxx = is_avx2_compatible();
  const fake_session cxx_session = session();
  session() = fake_session{cpu, {}, 0};
  const int c = avx2check_is_avx2_compatible();
  EXPECT_EQ(c, cxx ? 1 : 0);
  EXPECT_EQ(session().cpuid_queries, cxx_session.cpuid_queries);
  EXPECT_EQ(session().xgetbv_count, cxx_session.xgetbv_count);
  return cxx;
}

TEST(VerdictAlone, LinksNoneOfTheExplainingCode) {
  const struct {
    bool linked;
    const char* name;
  } functions[] = {
      {&detail::find_missing != nullptr, "find_missing"},
      {&detail::find_level != nullptr, "find_level"},
      {&detail::find_false_cause != nullptr, "find_false_cause"},
      {&missing_requirements != nullptr, "missing_requirements"},
      {&x86_64_level != nullptr, "x86_64_level"},
      {&cause_of_false != nullptr, "cause_of_false"},
      {&avx2check_missing_requirements != nullptr, "avx2check_missing_requirements"},
      {&avx2check_x86_64_level != nullptr, "avx2check_x86_64_level"},
      {&avx2check_cause_of_false != nullptr, "avx2check_cause_of_false"},
  };
  for (const auto& f : functions) {
    EXPECT_FALSE(f.linked) << "the verdict alone links " << f.name << ", explaining code";
  }
}

TEST(VerdictAlone, TrueAfterEveryLeafAndOneXgetbv) {
  for (const fake_processor& cpu : {haswell, skylake_sp}) {
    EXPECT_TRUE(verdict_on(cpu));
    EXPECT_EQ(session().cpuid_queries, all_five);
    EXPECT_EQ(session().xgetbv_count, 1);
  }
}

// A CPUID requirement missing: false, and XGETBV never ran, though XSAVE
// and OSXSAVE (but where they are the one taken away) would allow it.
TEST(VerdictAlone, NoXgetbvBeforeEveryCpuidTestHasPassed) {
  for (const required_feature& f : required_features) {
    if (f.where == reg::xcr0) continue;
    SCOPED_TRACE(f.name);
    EXPECT_FALSE(verdict_on(without(haswell, f)));
    EXPECT_EQ(session().xgetbv_count, 0);
  }
  fake_processor no_lzcnt_leaf = haswell;
  no_lzcnt_leaf.extended_range_limit = 0x80000000;
  EXPECT_FALSE(verdict_on(no_lzcnt_leaf));
  EXPECT_EQ(session().xgetbv_count, 0);
  fake_processor no_leaf7 = haswell;
  no_leaf7.basic_limit = 6;
  EXPECT_FALSE(verdict_on(no_leaf7));
  EXPECT_EQ(session().cpuid_queries, (query_list{{0x0, 0}}));
  EXPECT_EQ(session().xgetbv_count, 0);
}

TEST(VerdictAlone, TheOsStateDecidesLast) {
  for (std::uint64_t xcr0 : {0x0u, 0x2u, 0x4u, 0x5u}) {
    fake_processor cpu = haswell;
    cpu.xcr0 = xcr0;
    EXPECT_FALSE(verdict_on(cpu)) << "XCR0 = " << xcr0;
    EXPECT_EQ(session().cpuid_queries, all_five);
    EXPECT_EQ(session().xgetbv_count, 1);
  }
}

}  // namespace
}  // namespace avx2check::testing
