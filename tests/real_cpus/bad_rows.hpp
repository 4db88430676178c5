// Rows and sentences that the processor table's checks must refuse, for
// avx2check_bad_rows (processors_table.cpp built with AVX2CHECK_BAD_ROWS,
// which includes this file after its own types). Each case but good holds
// one fault, and the generator must stop on it, name it and write nothing:
//
//   good           a Haswell row and a sentence that holds on it
//   verdict        a row whose verdict the table of required bits does not
//                  bear out: a basic limit with its top bit set, which the
//                  decision takes for no limit at all (false), while the table
//                  reads leaf 7 as reported and finds nothing missing
//   leaf1_eax      a row whose leaf 1 EAX is not the one its dump's name gives
//   list           a row whose own list of what is missing its registers do
//                  not bear out
//   claim_no_row   a sentence naming a row that is not there
//   claim_stale    a sentence that no longer holds on the row it names
#ifndef AVX2CHECK_TESTS_BAD_ROWS_HPP
#define AVX2CHECK_TESTS_BAD_ROWS_HPP

#include <utility>

namespace avx2check::testing {

// The Core i7-4770's registers, under a dump name of the fixture's own.
inline const real_processor fixture_haswell{"Fixture_Haswell",
                                            "GenuineIntel/GenuineIntel00306C3_Fixture.txt",
                                            "Fixture Haswell",
                                            0x000306C3,
                                            haswell,
                                            true,
                                            5,
                                            true,
                                            ""};

inline const claim fixture_claim{"The fixture's Haswell answers true.",
                                 {{"Fixture_Haswell", true, nullptr}}};

inline real_processor with_basic_limit(real_processor p, std::uint32_t limit) {
  p.name = "Fixture_Haswell_top_bit_limit";
  p.cpu.basic_limit = limit;
  return p;
}

inline real_processor with_leaf1_eax(real_processor p, std::uint32_t eax) {
  p.name = "Fixture_Haswell_other_stepping";
  p.leaf1_eax = eax;
  return p;
}

inline real_processor with_list(real_processor p, const char* missing) {
  p.name = "Fixture_Haswell_listed_gap";
  p.missing = missing;
  return p;
}

inline const std::pair<const char*, table_source> bad_rows[] = {
    {"good", {{fixture_haswell}, {fixture_claim}}},
    {"verdict",
     {{fixture_haswell, with_basic_limit(fixture_haswell, 0x8000000D)}, {fixture_claim}}},
    {"leaf1_eax",
     {{fixture_haswell, with_leaf1_eax(fixture_haswell, 0x000306C4)}, {fixture_claim}}},
    {"list", {{fixture_haswell, with_list(fixture_haswell, "AVX2")}, {fixture_claim}}},
    {"claim_no_row",
     {{fixture_haswell},
      {fixture_claim,
       {"A row that is not there answers true.", {{"Fixture_Missing", true, nullptr}}}}}},
    {"claim_stale",
     {{fixture_haswell},
      {{"The fixture's Haswell lacks AVX2.", {{"Fixture_Haswell", false, "AVX2"}}}}}},
};

}  // namespace avx2check::testing

#endif  // AVX2CHECK_TESTS_BAD_ROWS_HPP
