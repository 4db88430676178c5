/* The floor: a process that makes the exit system call and nothing else. No
   C library, no start files; the kernel's exec and exit are all it costs. */
__asm__(
    ".globl _start\n"
    "_start:\n"
    "  movl $60, %eax\n" /* exit */
    "  xorl %edi, %edi\n"
    "  syscall\n");
