/* Runs each program given once per cycle, in an order that rotates from
   cycle to cycle, and prints one line per cycle: each program's wall time in
   nanoseconds from spawn to reaped exit, in the order given. Programs run
   with standard input and output on /dev/null.

     interleave CYCLES PROGRAM...

   Timing every program within the same cycle pairs their runs in time, so a
   ratio taken per cycle cancels the machine's drift. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static long long run_once(const char* program, const posix_spawn_file_actions_t* actions) {
  char* argv[] = {(char*)program, NULL};
  pid_t pid;
  int status;
  long long start = now_ns();
  if (posix_spawn(&pid, program, actions, NULL, argv, environ) != 0) {
    fprintf(stderr, "interleave: cannot run %s\n", program);
    exit(1);
  }
  if (waitpid(pid, &status, 0) != pid) {
    perror("interleave: waitpid");
    exit(1);
  }
  return now_ns() - start;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: interleave CYCLES PROGRAM...\n");
    return 2;
  }
  long cycles = atol(argv[1]);
  int count = argc - 2;
  char** programs = argv + 2;
  long long* times = calloc((size_t)count, sizeof *times);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (times == NULL) return 1;
  for (long cycle = 0; cycle < cycles; ++cycle) {
    for (int k = 0; k < count; ++k) {
      int i = (int)((cycle + k) % count);
      times[i] = run_once(programs[i], &actions);
    }
    for (int i = 0; i < count; ++i) printf(i ? " %lld" : "%lld", times[i]);
    putchar('\n');
  }
  return 0;
}
