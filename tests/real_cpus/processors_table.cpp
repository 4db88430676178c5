// Writes doc/processors.md from the rows of real_processors.hpp: each real
// processor grouped by vendor, ordered by family and model, with the
// library's verdict on its registers and, where that is false, what is
// missing.
//
// The missing names are the library's list (detail::find_missing), which
// must be the row's own list and what the suite's table of the required
// bits, lib/cpp/required_features.hpp, finds missing, a second reading of every
// row that does not use the library's constants. All must agree (true
// exactly when nothing is missing), every row's
// leaf 1 EAX must be the signature its dump's file name carries, and every
// sentence above the table must name rows that are there and hold on them;
// otherwise nothing is written and the row is named, so that a sentence that
// no longer holds is rewritten, never dropped unseen.
//
//   avx2check_processors_table FILE
// Exits 0 when FILE was written, 1 otherwise.
//
// Built as avx2check_bad_rows (AVX2CHECK_BAD_ROWS), it makes the table from
// one case of bad_rows.hpp instead, rows and sentences the checks must
// refuse:
//
//   avx2check_bad_rows CASE FILE
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fake_processor.hpp"
#include "real_processors.hpp"
#include "required_features.hpp"

namespace avx2check::testing {
namespace {

// Whether the leaf that holds feature f is within cpu's limits, as the
// table reads them: plain unsigned numbers.
bool reported(const fake_processor& cpu, const required_feature& f) {
  switch (f.where) {
    case reg::leaf1_ecx:
    case reg::leaf1_edx:
      return cpu.basic_limit >= 1;
    case reg::leaf7_ebx:
      return cpu.basic_limit >= basic_limit_needed;
    case reg::leaf80000001_ecx:
      return cpu.extended_range_limit >= extended_range_limit_needed;
    case reg::xcr0:
      break;
  }
  return true;
}

std::string joined(const std::vector<std::string>& items, const char* between) {
  std::string out;
  for (const std::string& item : items) {
    out += (out.empty() ? "" : between) + item;
  }
  return out;
}

// What cpu misses, by the names the library gives, in the table's order;
// none when it has everything. A feature of a leaf beyond the processor's
// limits is missing, and XCR0 counts only where XSAVE and OSXSAVE are both
// set (XGETBV cannot run otherwise): both of its components are missing
// where either is clear.
std::vector<std::string> missing(const fake_processor& cpu) {
  bool xgetbv_runs = true;
  for (const required_feature& f : required_features) {
    if (f.where == reg::leaf1_ecx &&
        (std::string(f.name) == "XSAVE" || std::string(f.name) == "OSXSAVE")) {
      xgetbv_runs = xgetbv_runs && reported(cpu, f) && bit_set(cpu, f.where, f.bit);
    }
  }
  std::vector<std::string> names;
  for (const required_feature& f : required_features) {
    const bool has = f.where == reg::xcr0 ? xgetbv_runs && bit_set(cpu, f.where, f.bit)
                                          : reported(cpu, f) && bit_set(cpu, f.where, f.bit);
    if (!has) names.push_back(f.where == reg::xcr0 ? std::string("XCR0.") + f.name : f.name);
  }
  return names;
}

// The library's own list for cpu (detail::find_missing), by its names.
std::vector<std::string> library_missing(const fake_processor& cpu) {
  session() = fake_session{cpu, {}, 0};
  const std::uint32_t mask = detail::find_missing(fake_cpuid, fake_xcr0);
  std::vector<std::string> names;
  for (int i = 0; i < detail::requirement_count; ++i) {
    if ((mask >> i & 1) != 0) names.emplace_back(detail::requirements[i].name);
  }
  return names;
}

// The row's own list, written as "AVX2, BMI1".
std::vector<std::string> listed(const char* list) {
  std::vector<std::string> names;
  std::istringstream words(list != nullptr ? list : "(none given)");
  for (std::string word; words >> word;) {
    if (!word.empty() && word.back() == ',') word.pop_back();
    names.push_back(word);
  }
  return names;
}

// What the table says of a row: the library's verdict on its registers, and
// what the table of required bits finds missing from them.
struct reading {
  bool verdict;
  std::vector<std::string> gaps;
};

reading read(const real_processor& p) { return {decide_on(p.cpu), missing(p.cpu)}; }

// Names as the table shows them: `AVX2`, `BMI1`.
std::string shown(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "`" : ", `") + name + "`";
  return out;
}

// Family, model and stepping from leaf 1 EAX. The extended family is added
// to a family of 0xF, as Intel and AMD both document; the extended model is
// the model's high digit from family 6 up, as Intel documents for families 6
// and 0xF, AMD for 0xF (the only AMD families here, besides the K5's 5), and
// as VIA and Zhaoxin number their family 6 and 7 processors.
struct signature {
  unsigned family;
  unsigned model;
  unsigned stepping;
};

signature decoded(std::uint32_t eax) {
  const unsigned family = eax >> 8 & 0xF;
  const unsigned model = eax >> 4 & 0xF;
  const unsigned extended_model = eax >> 16 & 0xF;
  const unsigned extended_family = eax >> 20 & 0xFF;
  return {family == 0xF ? family + extended_family : family,
          family >= 6 ? extended_model << 4 | model : model, eax & 0xF};
}

// The dump folders, one a vendor string, and what the table calls each, in
// the table's order.
struct vendor {
  const char* folder;
  const char* heading;
};

constexpr vendor vendors[] = {
    {"GenuineIntel", "Intel (`GenuineIntel`)"},
    {"AuthenticAMD", "AMD (`AuthenticAMD`)"},
    {"HygonGenuine", "Hygon (`HygonGenuine`)"},
    {"CentaurHauls", "VIA, Centaur and Zhaoxin (`CentaurHauls`)"},
    {"GenuineTMx86", "Transmeta (`GenuineTMx86`)"},
    {"Virtual_CPU_", "x86-64 emulators on ARM processors"},
};

// A sentence above the table, and what it says of each row it names: the
// verdict, and a required bit the row lacks, if any. It is written only
// while every row it names bears it out.
struct fact {
  const char* row;
  bool verdict;
  const char* lacks;
};

struct claim {
  const char* text;
  std::vector<fact> facts;
};

const std::vector<claim> claims = {
    {"Intel: the Core i7-4770 (Haswell) is the first Core here that answers true, and every later "
     "Core and Xeon here answers true too; the Core 2, Nehalem, Sandy Bridge and Ivy Bridge "
     "processors "
     "before it lack AVX2.",
     {{"Intel_Haswell_i7_4770", true, nullptr},
      {"Intel_SkylakeX_i9_7980XE", true, nullptr},
      {"Intel_XeonPhi_KnightsLanding", true, nullptr},
      {"Intel_SapphireRapids_w7_2475X", true, nullptr},
      {"Intel_AlderLake_i7_12800HX", true, nullptr},
      {"Intel_LunarLake_Ultra_9_288V", true, nullptr},
      {"Intel_ArrowLake_Ultra_5_245K", true, nullptr},
      {"Intel_Core2_X6800", false, "AVX2"},
      {"Intel_Nehalem", false, "AVX2"},
      {"Intel_SandyBridge_i5_2400", false, "AVX2"},
      {"Intel_IvyBridge_i7_3770K", false, "AVX2"}}},
    {"Low-end brands of a generation that answers true may not: the Pentium G4400 (Skylake) and "
     "the Pentium Gold G5400 (Coffee Lake) come without AVX, and with it without F16C, FMA, AVX2, "
     "BMI1 and BMI2. The Pentium Gold G7400 (Alder Lake) keeps them and answers true.",
     {{"Intel_Skylake_Pentium_G4400", false, "AVX"},
      {"Intel_CoffeeLake_Pentium_G5400", false, "AVX"},
      {"Intel_AlderLake_Pentium_G7400", true, nullptr}}},
    {"Intel's Atom cores: the Celeron J1900 (Silvermont) and the Pentium Silver N5030 (Goldmont "
     "Plus) have no AVX; the N95 (Alder Lake-N) answers true.",
     {{"Intel_Silvermont_Celeron_J1900", false, "AVX"},
      {"Intel_GoldmontPlus_Pentium_N5030", false, "AVX"},
      {"Intel_AlderLakeN_N95", true, nullptr}}},
    {"AMD: in family 0x15 only the A12-9800 (Excavator) answers true; Bulldozer and Piledriver "
     "before it lack AVX2, and so does the A4-5000 (Jaguar, family 0x16). The Zen processors, the "
     "EPYC 7551P, EPYC 9124 and Ryzen 9 7950X, answer true.",
     {{"AMD_Excavator_A12_9800", true, nullptr},
      {"AMD_Bulldozer", false, "AVX2"},
      {"AMD_Piledriver_A10_4600M", false, "AVX2"},
      {"AMD_Jaguar_A4_5000", false, "AVX2"},
      {"AMD_Zen_EPYC_7551P", true, nullptr},
      {"AMD_Zen4_EPYC_9124", true, nullptr},
      {"AMD_Zen4_Ryzen_9_7950X", true, nullptr}}},
    {"The operating system counts as well as the processor: Hygon's C86 answers true under an OS "
     "that enabled XSAVE (the 3188) and false under one that had not (the 3185).",
     {{"Hygon_C86_3188", true, nullptr}, {"Hygon_C86_3185_without_OS_XSAVE", false, "OSXSAVE"}}},
    {"VIA, Centaur and Zhaoxin: the Centaur CNS and the Zhaoxin KX-7000 answer true; the KX-6000 "
     "lacks FMA and AVX2, and the VIA Nano has no AVX.",
     {{"Centaur_CNS", true, nullptr},
      {"Zhaoxin_KX_7000", true, nullptr},
      {"Zhaoxin_KX_6000", false, "FMA"},
      {"Zhaoxin_KX_6000", false, "AVX2"},
      {"VIA_Nano_Isaiah", false, "AVX"}}},
    {"Neither x86-64 emulator on an ARM processor reports AVX.",
     {{"Emulator_x64_on_Snapdragon_X1", false, "AVX"},
      {"Emulator_on_Snapdragon_835", false, "AVX"}}},
};

bool fails(const char* row, const std::string& why) {
  std::cerr << row << ": " << why << '\n';
  return false;
}

// The rows and the sentences a table is made from.
struct table_source {
  std::vector<real_processor> rows;
  std::vector<claim> claims;
};

const real_processor* row_named(const table_source& from, const std::string& name) {
  for (const real_processor& p : from.rows) {
    if (name == p.name) {
      return &p;
    }
  }
  return nullptr;
}

const required_feature* bit_named(const std::string& name) {
  for (const required_feature& b : required_features) {
    if (name == b.name) {
      return &b;  // the first: the processor's, before the OS's of the same name
    }
  }
  return nullptr;
}

// Why c does not hold on the rows it names (all there), or nothing.
std::string why_not(const table_source& from, const claim& c) {
  for (const fact& f : c.facts) {
    const real_processor& p = *row_named(from, f.row);
    if (read(p).verdict != f.verdict) {
      return std::string(f.row) + " no longer answers " + (f.verdict ? "true" : "false");
    }
    const required_feature* b = f.lacks ? bit_named(f.lacks) : nullptr;
    if (b != nullptr && bit_set(p.cpu, b->where, b->bit)) {
      return std::string(f.row) + " has " + f.lacks;
    }
  }
  return "";
}

// Whether every row reads alike both ways and carries its dump's signature,
// and every row a sentence names is there and bears it out; tells of each
// that is not.
bool rows_agree(const table_source& from) {
  bool ok = true;
  for (const real_processor& p : from.rows) {
    const reading r = read(p);
    if (r.verdict != r.gaps.empty()) {
      ok = fails(p.name, std::string("the decision answers ") + (r.verdict ? "true" : "false") +
                             " but the table of required bits finds " +
                             (r.gaps.empty() ? "nothing missing" : joined(r.gaps, ", ")));
    }
    const std::vector<std::string> library = library_missing(p.cpu);
    if (library != r.gaps) {
      ok = fails(p.name, "the library names " +
                             (library.empty() ? "nothing" : joined(library, ", ")) +
                             " missing but the table of required bits finds " +
                             (r.gaps.empty() ? "nothing" : joined(r.gaps, ", ")));
    }
    if (listed(p.missing) != r.gaps) {
      ok = fails(p.name, std::string("the row lists ") +
                             (p.missing != nullptr ? p.missing : "nothing") +
                             " as missing but the table of required bits finds " +
                             (r.gaps.empty() ? "nothing" : joined(r.gaps, ", ")));
    }
    // The file name is the vendor string, 12 characters, then leaf 1 EAX in 7 digits.
    const std::string file = std::string(p.dump).substr(std::string(p.dump).find('/') + 1);
    if (file.size() < 19 || std::strtoul(file.substr(12, 7).c_str(), nullptr, 16) != p.leaf1_eax) {
      ok = fails(p.name, "leaf 1 EAX is not the signature in the dump's name " + file);
    }
  }
  bool sentences_hold = true;
  for (const claim& c : from.claims) {
    for (const fact& f : c.facts) {
      if (row_named(from, f.row) == nullptr) {
        sentences_hold = fails(f.row, "no such row, named by \"" + std::string(c.text) + "\"");
      } else if (f.lacks && bit_named(f.lacks) == nullptr) {
        sentences_hold = fails(f.row, std::string("no required bit is named ") + f.lacks);
      }
    }
  }
  if (sentences_hold) {
    for (const claim& c : from.claims) {
      if (const std::string why = why_not(from, c); !why.empty()) {
        std::cerr << "a sentence no longer holds, as " << why << "; rewrite it: \"" << c.text
                  << "\"\n";
        sentences_hold = false;
      }
    }
  }
  return ok && sentences_hold;
}

std::string hex(unsigned value) {
  std::ostringstream out;
  out << "0x" << std::uppercase << std::hex << value;
  return out.str();
}

// text as lines of at most 80 columns, the first after first, the others
// after next.
std::string wrapped(const std::string& text, const std::string& first, const std::string& next) {
  std::string out = first;
  std::size_t line = first.size();
  std::istringstream words(text);
  bool start = true;
  for (std::string word; words >> word; start = false) {
    if (!start && line + 1 + word.size() > 80) {
      out += "\n" + next;
      line = next.size();
    } else if (!start) {
      out += ' ';
      ++line;
    }
    out += word;
    line += word.size();
  }
  return out + '\n';
}

// Runs of blanks as one, as Markdown shows them anyway.
std::string squeezed(const char* text) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c != ' ' || out.empty() || out.back() != ' ') {
      out += *c;
    }
  }
  return out;
}

bool write_table(const table_source& from, std::ostream& out) {
  const std::size_t rows = from.rows.size();
  std::size_t placed = 0;  // in a vendor's group
  std::size_t answering_true = 0;
  for (const real_processor& p : from.rows) {
    answering_true += read(p).verdict ? 1 : 0;
  }
  out << "# Which processors answer true\n"
         "\n"
         "<!-- Made by tests/real_cpus/processors_table.cpp from the rows of\n"
         "     tests/real_cpus/real_processors.hpp; the test doc.processors fails when\n"
         "     this file differs from what it makes. Edit those, not this. -->\n"
         "\n"
      << wrapped("The suite's real-processor tests hold the registers of " + std::to_string(rows) +
                     " processors, each copied from a published CPUID dump; " +
                     std::to_string(answering_true) + " of them answer `true`.",
                 "", "")
      << "\n"
      << wrapped(
             "Each row below is one of them: the processor's brand string as its dump gives it "
             "(leaves 0x80000002 to 0x80000004), the row's name in "
             "`tests/real_cpus/real_processors.hpp`, which names the dump, the family, model and "
             "stepping decoded from leaf 1 EAX with the extended family and model fields, the "
             "verdict of the library's decision on the row's registers and, where that is "
             "`false`, what is missing: the library's list of the requirements the row fails, "
             "by the names and in the order that `avx2check-explain` gives them, which the same "
             "registers, read once more against the requirements that the README lists, must "
             "give too. No dump records XCR0: where the OS that took a "
             "dump had enabled XSAVE, the row takes XCR0 to hold the state components that the "
             "dump's leaf 0xD lists, as Windows and Linux enable them. Within a vendor the rows "
             "are ordered by family, model and stepping.",
             "", "")
      << "\nWhat the rows show:\n\n";
  for (const claim& c : from.claims) {
    out << wrapped(c.text, "- ", "  ");
  }
  for (const vendor& v : vendors) {
    std::vector<const real_processor*> group;
    for (const real_processor& p : from.rows) {
      if (std::string(p.dump).rfind(std::string(v.folder) + "/", 0) == 0) {
        group.push_back(&p);
      }
    }
    std::stable_sort(group.begin(), group.end(),
                     [](const real_processor* a, const real_processor* b) {
                       const signature x = decoded(a->leaf1_eax);
                       const signature y = decoded(b->leaf1_eax);
                       return x.family != y.family ? x.family < y.family
                              : x.model != y.model ? x.model < y.model
                                                   : x.stepping < y.stepping;
                     });
    out << "\n## " << v.heading << "\n\n"
        << "| Processor | Row | Family | Model | Stepping | Answer | Missing |\n"
        << "|---|---|---|---|---|---|---|\n";
    for (const real_processor* p : group) {
      const signature s = decoded(p->leaf1_eax);
      const reading r = read(*p);
      out << "| " << (*p->brand != '\0' ? squeezed(p->brand) : "(no brand string)") << " | `"
          << p->name << "` | " << hex(s.family) << " | " << hex(s.model) << " | " << hex(s.stepping)
          << " | `" << (r.verdict ? "true" : "false") << "` | " << shown(r.gaps) << " |\n";
    }
    placed += group.size();
  }
  if (placed != rows) {
    for (const real_processor& p : from.rows) {
      const std::string folder = std::string(p.dump).substr(0, std::string(p.dump).find('/'));
      if (std::none_of(std::begin(vendors), std::end(vendors),
                       [&](const vendor& v) { return folder == v.folder; })) {
        fails(p.name, "its dump's folder " + folder + " is not among the table's vendors");
      }
    }
    return false;
  }
  return true;
}

// Writes the table of from's rows and sentences to file, or says why not;
// the exit status.
int generate(const table_source& from, const char* file) {
  std::ostringstream table;
  if (!rows_agree(from) || !write_table(from, table)) {
    std::cerr << "nothing written to " << file << '\n';
    return 1;
  }
  std::ofstream out(file, std::ios::binary);
  out << table.str();
  out.close();
  if (!out) {
    std::cerr << "cannot write " << file << '\n';
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace avx2check::testing

#ifdef AVX2CHECK_BAD_ROWS
#include "bad_rows.hpp"

int main(int argc, char** argv) {
  using avx2check::testing::bad_rows;
  for (const auto& [name, source] : bad_rows) {
    if (argc == 3 && name == std::string(argv[1])) {
      return avx2check::testing::generate(source, argv[2]);
    }
  }
  std::cerr << "usage: " << argv[0] << " CASE FILE, CASE one of:";
  for (const auto& bad : bad_rows) {
    std::cerr << ' ' << bad.first;
  }
  std::cerr << '\n';
  return 2;
}
#else
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " FILE\n";
    return 1;
  }
  using namespace avx2check::testing;
  return generate({{std::begin(real_processors), std::end(real_processors)}, claims}, argv[1]);
}
#endif
