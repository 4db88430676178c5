// avx2check: prints whether this machine can run code built for x86-64-v3
// (AVX2) as one JSON line, and always exits 0.
#include <stdio.h>

#include "avx2check/probe.hpp"

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace {

constexpr char verdict_true[] = "{\"avx2_compatible\":true}";
constexpr char verdict_false[] = "{\"avx2_compatible\":false}";

// Room for the line and its line end, and large enough (glibc writes
// directly past buffers under 128 bytes) that the line leaves in one write.
char stdout_buffer[256];

}  // namespace

int main() {
#if !defined(_WIN32)
  // Two kinds of failed write end a process by default instead of returning
  // an error: one to a pipe or socket whose reader has gone (SIGPIPE), and
  // one past the file size limit (SIGXFSZ). Ignored, each write fails with
  // EPIPE or EFBIG instead, and the exit status stays 0.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
#endif
  // A buffer of our own for the one line: the C library then neither
  // allocates one nor asks the OS what standard output is. Still fully
  // buffered, so the line leaves when the runtime flushes at exit.
  setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
  // A failed write is deliberately not reported; the line is the answer.
  puts(avx2check::is_avx2_compatible() ? verdict_true : verdict_false);
  return 0;
}
