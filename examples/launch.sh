#!/bin/sh
# Starts the x86-64-v3 build of myapp where this machine can run it, and the
# baseline build everywhere else. Put this script beside avx2check and your
# two builds, and name them myapp-x86-64-v3 and myapp-x86-64, or rename
# myapp to your program's name in both: the files' names and the two names
# at the end of this script. A symlink to the script (in a bin/ folder, say)
# starts it too: it looks for them beside itself, not beside the link.
#
# Only the exact true line, from a run that exited 0, picks the v3 build. No
# output, the false line, extra lines or bytes, and a tool that is missing,
# not executable or killed all pick the baseline build, which runs anywhere.
# The arguments are passed on, and the exit status is the chosen program's.

# The script's own file, where $0 is a symlink to it (readlink -f, in GNU
# coreutils and busybox); $0 itself where readlink cannot tell.
script=$(readlink -f -- "$0" 2>/dev/null) || script=$0
here=$(dirname -- "$script")

# The "." is printed only when the tool exits 0; it also keeps the line end,
# which $(...) would otherwise strip along with any blank lines after it.
answer=$("$here/avx2check" 2>/dev/null </dev/null && echo .)
if [ "$answer" = '{"avx2_compatible":true}
.' ]; then
  exec "$here/myapp-x86-64-v3" "$@"
fi
exec "$here/myapp-x86-64" "$@"
