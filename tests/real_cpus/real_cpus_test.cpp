// The readiness decision on the registers of real processors: the rows of
// real_processors.hpp, each with the verdict its maker documents, the list
// of what it lacks, how many of the five leaves the decision asks and
// whether XGETBV runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fake_processor.hpp"
#include "real_processors.hpp"

namespace avx2check::testing {

void PrintTo(const real_processor& p, std::ostream* os) { *os << p.name; }

namespace {

using query_list = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

const query_list all_five = {{0x0, 0}, {0x1, 0}, {0x7, 0}, {0x80000000, 0}, {0x80000001, 0}};

class RealProcessor : public ::testing::TestWithParam<real_processor> {};

TEST_P(RealProcessor, DecidesAsItsMakerDocuments) {
  const real_processor& p = GetParam();
  SCOPED_TRACE(p.dump);
  EXPECT_EQ(decide_on(p.cpu), p.verdict);
  EXPECT_EQ(session().cpuid_queries,
            query_list(all_five.begin(), all_five.begin() + static_cast<long>(p.leaves_asked)));
  EXPECT_EQ(session().xgetbv_count, p.xgetbv_runs ? 1 : 0);
}

// The library's list of what the row fails is the row's own, name for name.
TEST_P(RealProcessor, NamesWhatItLacks) {
  const real_processor& p = GetParam();
  SCOPED_TRACE(p.dump);
  session() = fake_session{p.cpu, {}, 0};
  const std::uint32_t missing = detail::find_missing(fake_cpuid, fake_xcr0);
  std::string names;
  for (int i = 0; i < detail::requirement_count; ++i) {
    if ((missing >> i & 1) != 0)
      names += (names.empty() ? "" : ", ") + std::string(detail::requirements[i].name);
  }
  EXPECT_EQ(names, p.missing);
  EXPECT_EQ(names.empty(), p.verdict);
}

INSTANTIATE_TEST_SUITE_P(Dumps, RealProcessor, ::testing::ValuesIn(real_processors),
                         [](const ::testing::TestParamInfo<real_processor>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace avx2check::testing
