#!/usr/bin/env python3
"""Starts the x86-64-v3 build of myapp where this machine can run it, and the
baseline build everywhere else (Python 3.8 or later, Linux or Windows).

Put this script beside avx2check (avx2check.exe on Windows) and your two
builds, and name them myapp-x86-64-v3 and myapp-x86-64 (with .exe on
Windows), or rename myapp to your program's name in both: the files' names
and the two names in main() below. A symlink to the script (in a bin/
folder, say) starts it too: it looks for them beside itself, not beside the
link. Only the exact true line, from a run that exited 0, picks the v3
build. No output, the false line, extra lines or bytes, and a tool that is
missing, not executable or killed all pick the baseline build, which runs
anywhere. The arguments are passed on, and the exit status is the chosen
program's.
"""
import os
import subprocess
import sys

# The script's own folder, where __file__ is a symlink to it.
HERE = os.path.dirname(os.path.realpath(__file__))
WINDOWS = os.name == "nt"
EXE = ".exe" if WINDOWS else ""
# The tool ends its line in CR LF on Windows and in LF elsewhere.
TRUE_LINE = b'{"avx2_compatible":true}' + (b"\r\n" if WINDOWS else b"\n")


def can_run_v3():
    try:
        run = subprocess.run(
            [os.path.join(HERE, "avx2check" + EXE)],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            # No console window flashes up when a GUI program (pythonw) asks.
            creationflags=subprocess.CREATE_NO_WINDOW if WINDOWS else 0,
        )
    except OSError:  # missing, not executable, not a program
        return False
    return run.returncode == 0 and run.stdout == TRUE_LINE


def main():
    name = "myapp-x86-64-v3" if can_run_v3() else "myapp-x86-64"
    program = os.path.join(HERE, name + EXE)
    args = [program] + sys.argv[1:]
    if WINDOWS:
        # Windows has no exec that keeps the process: wait and pass the status on.
        sys.exit(subprocess.call(args))
    os.execv(program, args)


if __name__ == "__main__":
    main()
