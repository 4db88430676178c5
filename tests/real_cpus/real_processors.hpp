// The registers of real processors, copied from published CPUID dumps: the
// rows that the real-processor tests read, and that doc/processors.md is
// made from (processors_table.cpp).
//
// Each row holds what the first logical processor of one published CPUID
// dump answers to the leaves the decision may read, copied from the dump
// named in the row (InstLatx64's collection, vendor folder/file name), with
// the brand string and leaf 1 EAX that dump gives. The expected verdict
// comes from what the maker documents for the processor and from the state
// the dump was taken in, never from running the decision.
//
// No dump records XCR0. Where leaf 1 reports OSXSAVE, the OS that took the
// dump had enabled XSAVE, and the row assumes it enabled the components leaf
// 0xD sub-leaf 0 EAX lists among x87, SSE, AVX and the three AVX-512 ones
// (XCR0 bits 0-2 and 5-7), as Windows and Linux do. On every such row the
// dump's own 0xD.0 EBX, the size of the save area for what XCR0 held when the
// dump was taken, is the size that XCR0 needs, but for three where the OS had
// enabled more besides (MPX on the Coffee Lake and Goldmont Plus Pentiums,
// AMX tile state on Sapphire Rapids), which makes no difference here.
// Where OSXSAVE is clear, XGETBV would fault and must not run.
#ifndef AVX2CHECK_TESTS_REAL_PROCESSORS_HPP
#define AVX2CHECK_TESTS_REAL_PROCESSORS_HPP

#include <cstddef>
#include <cstdint>

#include "fake_processor.hpp"

namespace avx2check::testing {

// XCR0 where the OS has not enabled XSAVE: never read.
inline constexpr std::uint64_t xgetbv_faults = 0;

// Registers of leaves beyond the processor's limits, absent from its dump.
inline constexpr std::uint32_t not_reported = 0;

struct real_processor {
  const char* name;
  const char* dump;         // under cpuid-dumps/
  const char* brand;        // leaves 0x80000002-4 as the dump gives them, without the
                            // padding at either end; empty where those leaves are zero
  std::uint32_t leaf1_eax;  // CPUID.1:EAX, the family, model and stepping
  // basic limit, 1:ECX, 1:EDX, 7.0:EBX, extended range limit, 80000001:ECX; XCR0
  fake_processor cpu;
  bool verdict;
  std::size_t leaves_asked;  // how many of leaves 0, 1, 7.0, 0x80000000, 0x80000001, in order
  bool xgetbv_runs;
  // What the row fails, by the library's names in their order ("AVX2,
  // BMI1"): a feature of a leaf beyond the limits, and both XCR0 components
  // where XSAVE or OSXSAVE is clear. Empty where the verdict is true.
  const char* missing;
};

// clang-format off
inline constexpr real_processor real_processors[] = {
    // AMD K5 (1996): highest basic leaf 1, so no leaf 7; no SSE at all.
    {"AMD_K5", "AuthenticAMD/AuthenticAMD0000534_K5_CPUID.txt",
     "AMD-K5(tm) Processor", 0x00000534,
     {0x00000001, 0x00000000, 0x000021BF, not_reported, 0x80000005, 0x00000000, xgetbv_faults},
     false, 1, false,
     "AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, MOVBE, SSE2, SSE3, SSSE3, SSE4.1, "
     "SSE4.2, POPCNT, XSAVE, OSXSAVE, XCR0.SSE, XCR0.AVX"},
    // Athlon 64 (Venice): highest basic leaf 1; SSE3 at most.
    {"AMD_Athlon64_Venice", "AuthenticAMD/AuthenticAMD0020FF0_K8_Venice_CPUID.txt",
     "AMD Athlon(tm) 64 Processor 3200+", 0x00020FF0,
     {0x00000001, 0x00000001, 0x078BFBFF, not_reported, 0x80000018, 0x00000001, xgetbv_faults},
     false, 1, false,
     "AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, MOVBE, SSSE3, SSE4.1, SSE4.2, POPCNT, "
     "XSAVE, OSXSAVE, XCR0.SSE, XCR0.AVX"},
    // Bulldozer (engineering sample): AVX and FMA4, but no FMA, F16C, AVX2
    // or BMI (leaf 7 EBX 0). XCR0 0x7: 0xD.0 lists x87, SSE, AVX.
    {"AMD_Bulldozer", "AuthenticAMD/AuthenticAMD0600F01_K15_Bulldozer_CPUID.txt",
     "AMD Eng Sample, ZD302046W4K43_36/30/20_2/8_A", 0x00600F01,
     {0x0000000D, 0x1E98220B, 0x178BFBFF, 0x00000000, 0x8000001E, 0x01C9BFFF, 0x7},
     false, 5, false, "AVX2, BMI1, BMI2, F16C, FMA, MOVBE"},
    // Piledriver A10-4600M: FMA and F16C arrive; still no AVX2 or MOVBE.
    // XCR0 0x7: 0xD.0 lists x87, SSE, AVX.
    {"AMD_Piledriver_A10_4600M", "AuthenticAMD/AuthenticAMD0610F01_K15_Piledriver_CPUID.txt",
     "AMD A10-4600M APU with Radeon(tm) HD Graphics", 0x00610F01,
     {0x0000000D, 0x3E98320B, 0x178BFBFF, 0x00000000, 0x8000001E, 0x01ABBFFF, 0x7},
     false, 5, false, "AVX2, BMI1, BMI2, MOVBE"},
    // Excavator A12-9800: adds AVX2, BMI2 and MOVBE, the whole list.
    // XCR0 0x7: 0xD.0 lists x87, SSE, AVX.
    {"AMD_Excavator_A12_9800", "AuthenticAMD/AuthenticAMD0660F51_K15_BristolRidge_CPUID.txt",
     "AMD A12-9800 RADEON R7, 12 COMPUTE CORES 4C+8G", 0x00660F51,
     {0x0000000D, 0x7ED8320B, 0x178BFBFF, 0x000001A9, 0x8000001E, 0x2FABBFFF, 0x7},
     true, 5, true, ""},
    // Jaguar A4-5000: AVX, F16C, MOVBE and BMI1, but no FMA and no AVX2.
    // XCR0 0x7: 0xD.0 lists x87, SSE, AVX.
    {"AMD_Jaguar_A4_5000", "AuthenticAMD/AuthenticAMD0700F01_K16_Kabini_CPUID.txt",
     "AMD A4-5000 APU with Radeon(TM) HD Graphics", 0x00700F01,
     {0x0000000D, 0x3ED8220B, 0x178BFBFF, 0x00000008, 0x8000001E, 0x154037FF, 0x7},
     false, 5, false, "AVX2, BMI2, FMA"},
    // Zen EPYC 7551P: every instruction. XCR0 0x7: 0xD.0 lists x87, SSE, AVX.
    {"AMD_Zen_EPYC_7551P", "AuthenticAMD/AuthenticAMD0800F12_K17_Zen_CPUID.txt",
     "AMD EPYC 7551P 32-Core Processor", 0x00800F12,
     {0x0000000D, 0x7ED8320B, 0x178BFBFF, 0x209C01A9, 0x8000001F, 0x35C233FF, 0x7},
     true, 5, true, ""},
    // Zen 4 EPYC 9124: every instruction and AVX-512. XCR0 0xE7: 0xD.0 lists
    // x87, SSE, AVX and AVX-512 state (and PKRU).
    {"AMD_Zen4_EPYC_9124", "AuthenticAMD/AuthenticAMD0A10F11_K19_Genoa_02_CPUID.txt",
     "AMD EPYC 9124 16-Core Processor", 0x00A10F11,
     {0x00000010, 0x7EFA320B, 0x178BFBFF, 0xF1BF97A9, 0x80000028, 0x75C237FF, 0xE7},
     true, 5, true, ""},
    // Zen 4 Ryzen 9 7950X: as the EPYC 9124. XCR0 0xE7, likewise.
    {"AMD_Zen4_Ryzen_9_7950X", "AuthenticAMD/AuthenticAMD0A60F12_K19_Raphael_04_CPUID.txt",
     "AMD Ryzen 9 7950X 16-Core Processor", 0x00A60F12,
     {0x00000010, 0x7EF8320B, 0x178BFBFF, 0xF1BF97A9, 0x80000028, 0x75C237FF, 0xE7},
     true, 5, true, ""},
    // VIA Nano (Isaiah): SSSE3 era, no XSAVE and no AVX.
    {"VIA_Nano_Isaiah", "CentaurHauls/CentaurHauls00006F2_CNA_Isaiah_CPUID.txt",
     "VIA CNA processor 1800MHz", 0x000006F2,
     {0x0000000A, 0x00006389, 0xAFC9FBFF, 0x00000000, 0x80000008, 0x00000001, xgetbv_faults},
     false, 2, false,
     "AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, MOVBE, SSE4.1, SSE4.2, POPCNT, XSAVE, "
     "OSXSAVE, XCR0.SSE, XCR0.AVX"},
    // Zhaoxin KX-6000 (LuJiaZui): AVX, F16C, MOVBE, BMI1 and BMI2, but
    // neither FMA nor AVX2. XCR0 0x7: 0xD.0 lists x87, SSE, AVX (and PKRU).
    {"Zhaoxin_KX_6000", "CentaurHauls/CentaurHauls00307B2_KX6000_01_CPUID.txt",
     "ZHAOXIN KaiXian KX-6000G/4@2.6GHz", 0x000307B2,
     {0x0000000D, 0x7FDA63EB, 0xBFCBFBFF, 0x201C258B, 0x80000008, 0x00000121, 0x7},
     false, 5, false, "AVX2, FMA"},
    // Centaur CNS: every instruction and AVX-512. XCR0 0xE7: 0xD.0 lists x87,
    // SSE, AVX and AVX-512 state (and MPX, PKRU).
    {"Centaur_CNS", "CentaurHauls/CentaurHauls0040672_CNS_04_CPUID.txt",
     "CentaurHauls CPU @2200MHz", 0x00040672,
     {0x0000000D, 0x7FDA73AB, 0xBFCBFBFF, 0xF1BF67AB, 0x80000008, 0x00000121, 0xE7},
     true, 5, true, ""},
    // Zhaoxin KX-7000 (Century Avenue): adds FMA and AVX2, the whole list.
    // XCR0 0x7: 0xD.0 lists x87, SSE, AVX (and PKRU).
    {"Zhaoxin_KX_7000", "CentaurHauls/CentaurHauls00607B1_KX7000_05_CPUID.txt",
     "ZHAOXIN KaiXian KX-7000", 0x000607B1,
     {0x0000001F, 0x7FFA73EB, 0xBFCBFBFF, 0x200C25AB, 0x80000008, 0x00000121, 0x7},
     true, 5, true, ""},
    // Core 2 Extreme X6800 (Conroe): SSSE3 era, no XSAVE and no AVX.
    {"Intel_Core2_X6800", "GenuineIntel/GenuineIntel00006F6_Conroe_CPUID.txt",
     "Intel(R) Core(TM)2 CPU         X6800  @ 2.93GHz", 0x000006F6,
     {0x0000000A, 0x0000E3BD, 0xBFEBFBFF, 0x00000000, 0x80000008, 0x00000001, xgetbv_faults},
     false, 2, false,
     "AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, MOVBE, SSE4.1, SSE4.2, POPCNT, XSAVE, "
     "OSXSAVE, XCR0.SSE, XCR0.AVX"},
    // Pentium 4 (Willamette): highest basic leaf 2; SSE2 at most.
    {"Intel_Pentium4_Willamette", "GenuineIntel/GenuineIntel0000F0A_P4_Willamette_CPUID.txt",
     "Intel(R) Pentium(R) 4 CPU 1700MHz", 0x00000F0A,
     {0x00000002, 0x00000000, 0x3FEBFBFF, not_reported, 0x80000004, 0x00000000, xgetbv_faults},
     false, 1, false,
     "AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, MOVBE, SSE3, SSSE3, SSE4.1, SSE4.2, "
     "POPCNT, XSAVE, OSXSAVE, XCR0.SSE, XCR0.AVX"},
    // Nehalem (engineering sample): SSE4.2 and POPCNT, no XSAVE and no AVX.
    {"Intel_Nehalem", "GenuineIntel/GenuineIntel00106A1_Nehalem_CPUID.txt",
     "Genuine Intel(R) CPU             000  @ 2>13GHz", 0x000106A1,
     {0x0000000B, 0x00BCE3BD, 0xB7EBFBFF, 0x00000000, 0x80000008, 0x00000001, xgetbv_faults},
     false, 2, false,
     "AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, MOVBE, XSAVE, OSXSAVE, XCR0.SSE, XCR0.AVX"},
    // Sandy Bridge Core i5-2400: AVX, but no F16C, FMA, AVX2, BMI or LZCNT.
    // XCR0 0x7: 0xD.0 lists x87, SSE, AVX.
    {"Intel_SandyBridge_i5_2400", "GenuineIntel/GenuineIntel00206A7_SandyBridge_CPUID.txt",
     "Intel(R) Core(TM) i5-2400 CPU @ 3.10GHz", 0x000206A7,
     {0x0000000D, 0x1FBAE3FF, 0xBFEBFBFF, 0x00000000, 0x80000008, 0x00000001, 0x7},
     false, 5, false, "AVX2, BMI1, BMI2, F16C, FMA, LZCNT, MOVBE"},
    // Silvermont Celeron J1900: SSE4.2 Atom, no XSAVE and no AVX.
    {"Intel_Silvermont_Celeron_J1900", "GenuineIntel/GenuineIntel0030673_Silvermont3_CPUID.txt",
     "Intel(R) Celeron(R) CPU  J1900  @ 1.99GHz", 0x00030673,
     {0x0000000B, 0x41D8E3BF, 0xBFEBFBFF, 0x00002282, 0x80000008, 0x00000101, xgetbv_faults},
     false, 2, false,
     "AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, XSAVE, OSXSAVE, XCR0.SSE, XCR0.AVX"},
    // Ivy Bridge Core i7-3770K: adds F16C; still no FMA, AVX2, BMI or LZCNT.
    // XCR0 0x7: 0xD.0 lists x87, SSE, AVX.
    {"Intel_IvyBridge_i7_3770K", "GenuineIntel/GenuineIntel00306A9_IvyBridge_CPUID.txt",
     "Intel(R) Core(TM) i7-3770K CPU @ 3.50GHz", 0x000306A9,
     {0x0000000D, 0x7F9AE3BF, 0xBFEBFBFF, 0x00000281, 0x80000008, 0x00000001, 0x7},
     false, 5, false, "AVX2, BMI1, BMI2, FMA, LZCNT, MOVBE"},
    // Haswell Core i7-4770: the first Intel core with the whole list.
    // XCR0 0x7: 0xD.0 lists x87, SSE, AVX.
    {"Intel_Haswell_i7_4770", "GenuineIntel/GenuineIntel00306C3_Haswell_CPUID.txt",
     "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz", 0x000306C3,
     {0x0000000D, 0x7FFAFBFF, 0xBFEBFBFF, 0x000027AB, 0x80000008, 0x00000021, 0x7},
     true, 5, true, ""},
    // Skylake-X Core i9-7980XE: every instruction and AVX-512. XCR0 0xE7:
    // 0xD.0 lists x87, SSE, AVX and AVX-512 state (and MPX).
    {"Intel_SkylakeX_i9_7980XE", "GenuineIntel/GenuineIntel0050654_SkylakeX_CPUID3.txt",
     "Intel(R) Core(TM) i9-7980XE CPU @ 2.60GHz", 0x00050654,
     {0x00000016, 0x7FFEFBBF, 0xBFEBFBFF, 0xD39FFFFB, 0x80000008, 0x00000121, 0xE7},
     true, 5, true, ""},
    // Xeon Phi (Knights Landing): AVX-512 with AVX2, FMA and BMI beside it.
    // XCR0 0xE7: 0xD.0 lists exactly x87, SSE, AVX and AVX-512 state. Its
    // brand string leaves are all zero.
    {"Intel_XeonPhi_KnightsLanding", "GenuineIntel/GenuineIntel0050670_KnightsLanding_CPUID.txt",
     "", 0x00050670,
     {0x0000000D, 0x7FF8F3BF, 0xBFEBFBFF, 0x1C0D23AB, 0x80000008, 0x00000121, 0xE7},
     true, 5, true, ""},
    // Skylake Pentium G4400: sold with AVX fused off, and with it F16C, FMA,
    // AVX2, BMI1 and BMI2. XCR0 0x3: 0xD.0 lists only x87 and SSE.
    {"Intel_Skylake_Pentium_G4400", "GenuineIntel/GenuineIntel00506E3_Skylake_CPUID4.txt",
     "Intel(R) Pentium(R) CPU G4400 @ 3.30GHz", 0x000506E3,
     {0x00000016, 0x4FFAEBBF, 0xBFEBFBFF, 0x02942603, 0x80000008, 0x00000121, 0x3},
     false, 5, false, "AVX, AVX2, BMI1, BMI2, F16C, FMA, XCR0.AVX"},
    // Goldmont Plus Pentium Silver N5030: an Atom core without AVX or
    // LZCNT. XCR0 0x3: 0xD.0 lists x87 and SSE (and MPX), no AVX.
    {"Intel_GoldmontPlus_Pentium_N5030", "GenuineIntel/GenuineIntel00706A8_GoldmontPlus_CPUID.txt",
     "Intel(R) Pentium(R) Silver N5030 CPU @ 1.10GHz", 0x000706A8,
     {0x00000018, 0x4FF8EBBF, 0xBFEBFBFF, 0x2294E287, 0x80000008, 0x00000101, 0x3},
     false, 5, false, "AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, XCR0.AVX"},
    // Sapphire Rapids Xeon w7-2475X: every instruction, AVX-512 and AMX.
    // XCR0 0xE7: 0xD.0 lists x87, SSE, AVX and AVX-512 state (and PKRU, AMX).
    {"Intel_SapphireRapids_w7_2475X", "GenuineIntel/GenuineIntel00806F8_SapphireRapids_05_CPUID.txt",
     "Intel(R) Xeon(R) w7-2475X", 0x000806F8,
     {0x00000020, 0x7FFEFBFF, 0xBFEBFBFF, 0xF3BFBFFB, 0x80000008, 0x00000121, 0xE7},
     true, 5, true, ""},
    // Alder Lake Core i7-12800HX (first processor: a performance core):
    // every instruction. XCR0 0x7: 0xD.0 lists x87, SSE, AVX (and PKRU).
    {"Intel_AlderLake_i7_12800HX", "GenuineIntel/GenuineIntel0090672_AlderLake_03_CPUID.txt",
     "12th Gen Intel(R) Core(TM) i7-12800HX", 0x00090672,
     {0x00000020, 0x7FFAFBBF, 0xBFEBFBFF, 0x239C27EB, 0x80000008, 0x00000121, 0x7},
     true, 5, true, ""},
    // Alder Lake Pentium Gold G7400: unlike earlier Pentiums it keeps AVX and
    // AVX2. XCR0 0x7: 0xD.0 lists x87, SSE, AVX (and PKRU).
    {"Intel_AlderLake_Pentium_G7400", "GenuineIntel/GenuineIntel0090675_AlderLake_02_CPUID.txt",
     "Intel(R) Pentium(R) Gold G7400", 0x00090675,
     {0x00000020, 0x7FFAFBBF, 0xBFEBFBFF, 0x239C27EB, 0x80000008, 0x00000121, 0x7},
     true, 5, true, ""},
    // Coffee Lake Pentium Gold G5400: AVX fused off, and with it F16C, FMA,
    // AVX2, BMI1 and BMI2. XCR0 0x3: 0xD.0 lists x87 and SSE (and MPX).
    {"Intel_CoffeeLake_Pentium_G5400", "GenuineIntel/GenuineIntel00906EA_Coffeelake_CPUID3.txt",
     "Intel(R) Pentium(R) Gold G5400 CPU @ 3.70GHz", 0x000906EA,
     {0x00000016, 0x4FFAEBBF, 0xBFEBFBFF, 0x02946687, 0x80000008, 0x00000121, 0x3},
     false, 5, false, "AVX, AVX2, BMI1, BMI2, F16C, FMA, XCR0.AVX"},
    // Lunar Lake Core Ultra 9 288V: every instruction. XCR0 0x7: 0xD.0 lists
    // x87, SSE, AVX (and PKRU).
    {"Intel_LunarLake_Ultra_9_288V", "GenuineIntel/GenuineIntel00B06D1_LunarLake_04_CPUID.txt",
     "Intel(R) Core(TM) Ultra 9 288V", 0x000B06D1,
     {0x00000023, 0x7FFAFBFF, 0xBFEBFBFF, 0x239CA7EB, 0x80000008, 0x00000121, 0x7},
     true, 5, true, ""},
    // Alder Lake-N N95: efficiency cores only, with AVX2. XCR0 0x7: 0xD.0
    // lists x87, SSE, AVX (and PKRU).
    {"Intel_AlderLakeN_N95", "GenuineIntel/GenuineIntel00B06E0_AlderLakeN_02_CPUID.txt",
     "Intel(R) N95", 0x000B06E0,
     {0x00000020, 0x7FFAFBBF, 0xBFEBFBFF, 0x239CA7EB, 0x80000008, 0x00000121, 0x7},
     true, 5, true, ""},
    // Arrow Lake Core Ultra 5 245K: every instruction. XCR0 0x7: 0xD.0 lists
    // x87, SSE, AVX (and PKRU).
    {"Intel_ArrowLake_Ultra_5_245K", "GenuineIntel/GenuineIntel00C0662_ArrowLake_07_CPUID.txt",
     "Intel(R) Core(TM) Ultra 5 245K", 0x000C0662,
     {0x00000023, 0x7FFAFBFF, 0xBFEBFBFF, 0x239CA7EB, 0x80000008, 0x00000121, 0x7},
     true, 5, true, ""},
    // Transmeta Efficeon TM8000: highest basic leaf 3; SSE2 at most.
    {"Transmeta_Efficeon_TM8000", "GenuineTMx86/GenuineTMx860000F24_Efficeon_CPUID.txt",
     "Transmeta Efficeon(tm) Processor TM8000", 0x00000F24,
     {0x00000003, 0x00000000, 0x2FCFF9FF, not_reported, 0x80000008, 0x00000000, xgetbv_faults},
     false, 1, false,
     "AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, MOVBE, SSE3, SSSE3, SSE4.1, SSE4.2, "
     "POPCNT, XSAVE, OSXSAVE, XCR0.SSE, XCR0.AVX"},
    // Hygon C86 3185: a Zen core with every instruction, under an OS that had
    // not enabled XSAVE: OSXSAVE clear (0xD.0 EBX 0x240: no AVX state).
    {"Hygon_C86_3185_without_OS_XSAVE", "HygonGenuine/HygonGenuine0900F02_Hygon_CPUID.txt",
     "Hygon C86 3185  8-core Processor", 0x00900F02,
     {0x0000000D, 0x74D83209, 0x178BFBFF, 0x009C01A9, 0x8000001F, 0x35C233FF, xgetbv_faults},
     false, 2, false, "OSXSAVE, XCR0.SSE, XCR0.AVX"},
    // Hygon C86 3188: the same core under an OS that enabled XSAVE.
    // XCR0 0x7: 0xD.0 lists x87, SSE, AVX.
    {"Hygon_C86_3188", "HygonGenuine/HygonGenuine0900F02_Hygon_CPUID3.txt",
     "Hygon C86 3188  8-core Processor", 0x00900F02,
     {0x0000000D, 0x7CD83209, 0x178BFBFF, 0x009C01A9, 0x8000001F, 0x35C233FF, 0x7},
     true, 5, true, ""},
    // x86-64 emulator on a Snapdragon X1: SSE4.2 at most, no XSAVE, no AVX.
    {"Emulator_x64_on_Snapdragon_X1", "Virtual_CPU_/AuthenticAMD0600F01_X1_x64_CPUID.txt",
     "Virtual CPU @ 3.24GHz", 0x00600F01,
     {0x0000000D, 0x02982203, 0x17888111, 0x00000000, 0x80000008, 0x00000101, xgetbv_faults},
     false, 2, false,
     "AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, MOVBE, XSAVE, OSXSAVE, XCR0.SSE, XCR0.AVX"},
    // x86 emulator on a Snapdragon 835: highest basic leaf 3.
    {"Emulator_on_Snapdragon_835", "Virtual_CPU_/Virtual_CPU_001067F_Snap835_CPUID.txt",
     "Virtual CPU @ 2.20GHz", 0x0001067F,
     {0x00000003, 0x02880203, 0x17808111, not_reported, 0x80000007, 0x00000000, xgetbv_faults},
     false, 1, false,
     "AVX, AVX2, BMI1, BMI2, F16C, FMA, LZCNT, MOVBE, SSE4.2, XSAVE, OSXSAVE, XCR0.SSE, XCR0.AVX"},
};
// clang-format on

}  // namespace avx2check::testing

#endif  // AVX2CHECK_TESTS_REAL_PROCESSORS_HPP
