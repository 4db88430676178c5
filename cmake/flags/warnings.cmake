# Warnings for the project's own code; consumers of the library never see
# these flags.
#
# Reads: PROJECT_IS_TOP_LEVEL, the compiler.
# Sets: CMAKE_COMPILE_WARNING_AS_ERROR ON when built on its own and not
# already set; the INTERFACE target avx2check_warnings, which the project's
# targets link privately.
#
# Built on its own, avx2check treats warnings as errors (CMake's
# COMPILE_WARNING_AS_ERROR, also set by the presets); a packager on a newer
# compiler turns that off with cmake --compile-no-warning-as-error. As a
# subproject it follows the parent's CMAKE_COMPILE_WARNING_AS_ERROR.
if(PROJECT_IS_TOP_LEVEL AND NOT DEFINED CMAKE_COMPILE_WARNING_AS_ERROR)
  set(CMAKE_COMPILE_WARNING_AS_ERROR ON)
endif()
# MSVC is true for clang-cl too, which takes MSVC's options (its -Wall would
# be Clang's -Weverything).
add_library(avx2check_warnings INTERFACE)
if(MSVC)
  target_compile_options(avx2check_warnings INTERFACE /W4)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
  target_compile_options(avx2check_warnings INTERFACE -Wall -Wextra -Wpedantic)
endif()
