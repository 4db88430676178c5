/* The job's floor: what the tool must do and nothing more. The five CPUID
   queries it makes (leaves 0, 1, 7 sub-leaf 0, 0x80000000 and 0x80000001),
   XGETBV for XCR0 where leaf 1 reports OSXSAVE, one write of a verdict line
   to standard output, and exit. No C library and no start files, so the
   kernel's exec and exit, the five CPUIDs (each a trap to the hypervisor in
   a virtual machine), XGETBV and one write system call are all it costs. */
__asm__(
    ".globl _start\n"
    "_start:\n"
    "  xorl %eax, %eax\n"
    "  xorl %ecx, %ecx\n"
    "  cpuid\n"
    "  movl $1, %eax\n"
    "  xorl %ecx, %ecx\n"
    "  cpuid\n"
    "  movl %ecx, %r8d\n" /* leaf 1's ECX, for OSXSAVE */
    "  movl $7, %eax\n"
    "  xorl %ecx, %ecx\n"
    "  cpuid\n"
    "  movl $0x80000000, %eax\n"
    "  xorl %ecx, %ecx\n"
    "  cpuid\n"
    "  movl $0x80000001, %eax\n"
    "  xorl %ecx, %ecx\n"
    "  cpuid\n"
    "  btl $27, %r8d\n" /* without OSXSAVE, XGETBV faults */
    "  jnc 1f\n"
    "  xorl %ecx, %ecx\n"
    "  xgetbv\n"
    "1:\n"
    "  movl $1, %eax\n" /* write */
    "  movl $1, %edi\n"
    "  leaq line(%rip), %rsi\n"
    "  movl $line_end - line, %edx\n"
    "  syscall\n"
    "  movl $60, %eax\n" /* exit */
    "  xorl %edi, %edi\n"
    "  syscall\n"
    "  .section .rodata\n"
    "line:\n"
    "  .ascii \"{\\\"avx2_compatible\\\":true}\\n\"\n"
    "line_end:\n");
