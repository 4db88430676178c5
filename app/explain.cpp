// avx2check-explain: prints, as one JSON line, whether this machine can run
// code built for x86-64-v3 (AVX2), which of its requirements the machine
// fails, the hypervisor it runs under, its x86-64 level, its processor's
// vendor and brand, and the cause of a false answer; always exits 0.
#include <stdio.h>

#include "explain_line.hpp"
#include "registers.hpp"

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace {

// Room for the longest line and its line end, and large enough (glibc
// writes directly past buffers under 128 bytes) that it leaves in one write.
char stdout_buffer[avx2check::detail::explanation_size + 8];

char line[avx2check::detail::explanation_size];

}  // namespace

int main() {
#if !defined(_WIN32)
  // As in avx2check: a write to a pipe whose reader has gone, or past the
  // file size limit, fails with EPIPE or EFBIG instead of ending the process,
  // and the exit status stays 0.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
#endif
  // Our own buffer: no allocation, no question to the OS about what standard
  // output is; the line leaves when the runtime flushes at exit.
  setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
  avx2check::detail::write_explanation(avx2check::detail::read_cpuid, avx2check::detail::read_xcr0,
                                       line);
  // A failed write is deliberately not reported; the line is the answer.
  puts(line);
  return 0;
}
