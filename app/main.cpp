// avx2check: prints whether this machine can run code built for x86-64-v3
// (AVX2) as one JSON line, and always exits 0.
#include <cstdio>

#include "avx2check/probe.hpp"

#if !defined(_WIN32)
#include <csignal>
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
  // A reader that has gone away must make the write fail, not kill the
  // process: the exit status is 0 whatever becomes of the output.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // A buffer of our own for the one line: the C library then neither
  // allocates one nor asks the OS what standard output is. Still fully
  // buffered, so the line leaves when the runtime flushes at exit.
  std::setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
  // A failed write is deliberately not reported; the line is the answer.
  std::puts(avx2check::is_avx2_compatible() ? verdict_true : verdict_false);
  return 0;
}
