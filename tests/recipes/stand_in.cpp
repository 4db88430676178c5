// A stand-in for the programs a recipe runs on Windows, which one it plays
// chosen by its own file name:
//   avx2check.exe  writes the bytes of the file avx2check.reply beside it and
//                  exits with the status on that file's first line (the rest
//                  of the file is what it writes);
//   anything else  (myapp-x86-64-v3.exe, myapp-x86-64.exe) prints its name
//                  without .exe, then each argument in brackets, one a line,
//                  and exits with the number its first argument gives.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv) {
  char path[MAX_PATH + 8];
  DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 100;
  char* name = strrchr(path, '\\');
  name = name ? name + 1 : path;
  char* dot = strrchr(name, '.');
  if (dot) *dot = '\0';

  if (strcmp(name, "avx2check") == 0) {
    strcpy(name + strlen(name), ".reply");
    FILE* reply = fopen(path, "rb");
    if (!reply) return 101;
    int status = 0;
    if (fscanf(reply, "%d", &status) != 1 || fgetc(reply) != '\n') return 102;
    _setmode(_fileno(stdout), _O_BINARY);  // the bytes as they are, no LF made CR LF
    int c;
    while ((c = fgetc(reply)) != EOF) putchar(c);
    fclose(reply);
    fflush(stdout);
    return status;
  }

  printf("%s\n", name);
  for (int i = 1; i < argc; ++i) printf("[%s]\n", argv[i]);
  fflush(stdout);
  return argc > 1 ? atoi(argv[1]) : 0;
}
