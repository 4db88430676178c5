// Ends a GoogleTest test that cannot run on this machine: skipped, as the
// shell scripts' skip() does, or failed under CI=true, where nothing may be
// skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace avx2check::test_support {

inline bool under_ci() {
#ifdef _MSC_VER  // where std::getenv is deprecated
  char* ci = nullptr;
  std::size_t size = 0;
  const bool yes =
      _dupenv_s(&ci, &size, "CI") == 0 && ci != nullptr && std::strcmp(ci, "true") == 0;
  std::free(ci);
  return yes;
#else
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
#endif
}

}  // namespace avx2check::test_support

#define AVX2CHECK_CANNOT_RUN_HERE(why)               \
  do {                                               \
    if (::avx2check::test_support::under_ci()) {     \
      FAIL() << "cannot run under CI=true: " << why; \
    }                                                \
    GTEST_SKIP() << why;                             \
  } while (0)
