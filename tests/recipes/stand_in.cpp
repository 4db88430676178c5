// A stand-in for the programs a recipe runs on Windows, which one it plays
// chosen by its own file name:
//   avx2check.exe  writes what follows the last REPLY_MARK in its own file
//                  (the tests append it to a copy of this program): a line
//                  with the exit status to give, then the bytes to write;
//   anything else  (myapp-x86-64-v3.exe, myapp-x86-64.exe) prints its name
//                  without .exe, then each argument in brackets, one a line,
//                  and exits with the number its first argument gives.
// The reply travels inside the program so that it holds wherever the
// program is copied to (an installer runs it from a folder of its own).
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#define REPLY_MARK "<<avx2check stand-in reply>>"

static int reply(const char* path) {
  FILE* self = fopen(path, "rb");
  if (!self) return 101;
  static char bytes[4 << 20];
  size_t size = fread(bytes, 1, sizeof bytes, self);
  fclose(self);
  const size_t mark = sizeof REPLY_MARK - 1;
  const char* found = NULL;
  for (size_t i = 0; i + mark <= size; ++i) {
    if (memcmp(bytes + i, REPLY_MARK, mark) == 0) found = bytes + i + mark;
  }
  if (!found) return 102;
  const char* end = bytes + size;
  char* after = NULL;
  long status = strtol(found, &after, 10);
  if (after == found || after >= end || *after != '\n') return 103;
  ++after;
  _setmode(_fileno(stdout), _O_BINARY);  // the bytes as they are, no LF made CR LF
  fwrite(after, 1, (size_t)(end - after), stdout);
  fflush(stdout);
  return (int)status;
}

int main(int argc, char** argv) {
  char path[MAX_PATH + 1];
  DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 100;
  char* name = strrchr(path, '\\');
  name = name ? name + 1 : path;
  size_t name_length = strlen(name);
  if (name_length > 4 && _stricmp(name + name_length - 4, ".exe") == 0) name_length -= 4;

  if (name_length == 9 && _strnicmp(name, "avx2check", 9) == 0) return reply(path);

  printf("%.*s\n", (int)name_length, name);
  for (int i = 1; i < argc; ++i) printf("[%s]\n", argv[i]);
  fflush(stdout);
  return argc > 1 ? atoi(argv[1]) : 0;
}
