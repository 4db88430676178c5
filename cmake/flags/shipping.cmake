# How what ships (the probe and the tool's entry point) is compiled.
#
# Reads: the compiler and its version; under MSVC, CMAKE_CXX_FLAGS and
# CMAKE_CXX_FLAGS_<CONFIG> and the directory's COMPILE_OPTIONS.
# Sets: avx2check_baseline_flags (GCC and Clang), the INTERFACE target
# avx2check_shipping, which the probe and the tool link privately; under
# MSVC, takes every /arch out of those flags and options.
#
# What ships must run, and answer false, on any x86-64 processor, whatever
# CXXFLAGS or a parent project ask for: a distribution that builds everything
# for x86-64-v3 would otherwise give a probe that dies of an illegal
# instruction where it should say false. These flags come after
# CMAKE_CXX_FLAGS and directory options on the command line: -march and
# -mtune are set back to plain x86-64, and every extension beyond SSE2 that
# an explicit flag may have switched on, and that the compiler may use on its
# own, is switched off again (-mno-sse3 takes SSSE3, SSE4, AVX, AVX2,
# AVX-512, FMA and F16C with it). tests/compile/baseline_code.sh runs the
# shipped sources' own compile commands again, in a build for a Haswell, and
# checks that they define no extension macro beyond SSE2.
set(avx2check_baseline_flags "")
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$" AND NOT MSVC)
  set(avx2check_baseline_flags
      -march=x86-64 -mtune=generic -mno-sse3 -mno-sse4a -mno-popcnt -mno-lzcnt -mno-bmi -mno-bmi2 -mno-tbm
      -mno-movbe -mno-cx16 -mno-sahf -mno-prfchw -mno-xsave -mno-aes -mno-pclmul -mno-sha -mno-gfni
      -mno-vaes -mno-vpclmulqdq -mno-adx -mno-rdrnd -mno-rdseed -mno-fsgsbase)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND avx2check_baseline_flags -mno-abm)
  endif()
  if((CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 11)
     OR (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 14))
    list(APPEND avx2check_baseline_flags -mno-crc32)
  endif()
elseif(MSVC)
  # MSVC for x64 takes the last /arch given, but older versions know none
  # below AVX: any /arch is taken out of the flags instead, leaving the x64
  # default, SSE2.
  foreach(config "" _DEBUG _RELEASE _RELWITHDEBINFO _MINSIZEREL)
    string(REGEX REPLACE "[-/][Aa][Rr][Cc][Hh]:[A-Za-z0-9_.]+" "" CMAKE_CXX_FLAGS${config}
                         "${CMAKE_CXX_FLAGS${config}}")
  endforeach()
  get_directory_property(directory_options COMPILE_OPTIONS)
  list(FILTER directory_options EXCLUDE REGEX "^[-/][Aa][Rr][Cc][Hh]:")
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${directory_options}")
endif()

# What ships is also plain C++ without exceptions or RTTI: nothing in it
# throws and nothing needs the unwinder.
add_library(avx2check_shipping INTERFACE)
if(MSVC)
  target_compile_options(avx2check_shipping INTERFACE /GR-)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
  target_compile_options(avx2check_shipping INTERFACE ${avx2check_baseline_flags} -fno-exceptions -fno-rtti)
endif()
