// A probe that answers false whatever the processor says. Linked with the
// tool's own app/main.cpp it makes a test-only program that prints the false
// line as the Windows build does, under Wine on a machine that answers true.
#include "avx2check/probe.hpp"

bool avx2check::is_avx2_compatible() noexcept { return false; }
