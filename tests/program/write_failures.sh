#!/bin/sh
# Runs the built avx2check with a standard output that cannot take the line,
# in every way we know a write can fail, and checks that the tool still exits
# 0 without a word on standard error. Each row is one way; rows marked posix
# use signals or descriptors that only a Linux build meets. Two of those ways
# end a process by default instead of failing its write, SIGPIPE (a reader
# gone) and SIGXFSZ (the file size limit), so the tool ignores both; every
# row runs it with them at their default actions, as a shell leaves them.
#
#   write_failures.sh TOOL [RUNNER...]
#
# Exit status: 0 every row passed, 1 a row failed or did not report, 77 perl
# (which sets up the descriptors) or /dev/full is not here (and no row failed).
set -u
tool=$1
shift
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools perl:perl

# Sets up standard output as MODE says, runs the command with SIGPIPE and
# SIGXFSZ at their default actions (as a shell leaves them), and exits with
# its status, or 128 + the signal that ended it.
setup='
  use strict; use Fcntl; use Socket;
  my $mode = shift @ARGV;
  my ($keep, $out);
  if ($mode eq "broken_pipe") {
    pipe(my $r, $out) or die "pipe: $!"; close $r;
  } elsif ($mode eq "closed_socket") {
    socketpair(my $peer, $out, AF_UNIX, SOCK_STREAM, 0) or die "socketpair: $!"; close $peer;
  } elsif ($mode eq "full_nonblocking_pipe") {
    pipe($keep, $out) or die "pipe: $!";
    my $flags = fcntl($out, F_GETFL, 0) or die "fcntl: $!";
    fcntl($out, F_SETFL, $flags | O_NONBLOCK) or die "fcntl: $!";
    1 while defined syswrite($out, "x" x 4096);
    $!{EAGAIN} or die "filling the pipe: $!";
    my $last = 1; 1 while defined syswrite($out, "x", $last);  # down to the last byte
    $!{EAGAIN} or die "filling the pipe: $!";
  } else { die "unknown mode $mode" }
  my $pid = fork() // die "fork: $!";
  if ($pid == 0) {
    open(STDOUT, ">&", $out) or die "dup: $!";
    $SIG{PIPE} = "DEFAULT"; $SIG{XFSZ} = "DEFAULT";
    exec { $ARGV[0] } @ARGV or die "exec $ARGV[0]: $!";
  }
  close $out;
  waitpid($pid, 0);
  exit(($? & 127) ? 128 + ($? & 127) : $? >> 8);
'

# The command that runs the tool: RUNNER... TOOL.
set -- "$@" "$tool"

case $tool in
  *.exe) platform=windows ;;
  *) platform=posix ;;
esac

# Runs row $1's case: the tool ("$@" after the name) with standard output set
# up that way, and standard error into $tmp/err unless the row closes it.
run_row() {
  row=$1
  shift
  case $row in
    stdout_closed) "$@" >&- 2>"$tmp/err" ;;
    all_three_closed) "$@" <&- >&- 2>&- ;;
    stdout_read_only) "$@" 1</dev/null 2>"$tmp/err" ;;
    stdout_full_device) "$@" >/dev/full 2>"$tmp/err" ;;
    broken_pipe | closed_socket | full_nonblocking_pipe) perl -e "$setup" "$row" "$@" 2>"$tmp/err" ;;
    # The kernel lets no byte past the limit; the row shows that the write
    # fails with EFBIG instead of ending the tool with SIGXFSZ.
    file_size_limit) (ulimit -f 0 && exec "$@" >"$tmp/file" 2>"$tmp/err") ;;
  esac
}

rows="
stdout_closed          any
all_three_closed       any
stdout_read_only       any
stdout_full_device     any
broken_pipe            any
closed_socket          posix
full_nonblocking_pipe  posix
file_size_limit        posix
"

# The rows come on descriptor 3, which no run of the tool gets, and each run
# has /dev/null as standard input unless its row closes that: a tool that
# reads standard input takes no rows away, and every row must report.
table_rows "$rows" "$tmp/rows"
: >"$tmp/reported"
while read -r row where <&3; do
  if [ "$where" = posix ] && [ "$platform" != posix ]; then
    result="not a $platform case"
  elif [ "$row" = stdout_full_device ] && ! [ -w /dev/full ]; then
    result="not run: no /dev/full here"
    echo "$row: no /dev/full here" >>"$tmp/not_run"
  else
    : >"$tmp/err"
    # The row runs in a subshell of its own, so a row that closes descriptors
    # leaves this loop's alone.
    (run_row "$row" "$@") </dev/null 3<&-
    code=$?
    result=pass
    if [ "$code" != 0 ]; then
      result="FAIL: exit status $code, expected 0"
    elif [ -s "$tmp/err" ]; then
      result="FAIL: wrote to standard error: $(cat "$tmp/err")"
    fi
  fi
  echo "$row: $result"
  case $result in FAIL*) status=1 ;; esac
  echo "$row" >>"$tmp/reported"
done 3<"$tmp/rows"
awk '{ print $1 }' "$tmp/rows" | cmp -s - "$tmp/reported" ||
  fail_later "not every row reported; reported: $(tr '\n' ' ' <"$tmp/reported")"
[ "$status" = 0 ] || exit "$status"
# Every row that could run passed; one that could not is a skip.
[ -e "$tmp/not_run" ] && skip "$(cat "$tmp/not_run")"
exit 0
