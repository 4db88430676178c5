#!/bin/sh
# The private root of lib/sh/private_root.sh, in which the documents' shell
# blocks and the fleet's plays run as root, keeps this machine's files as
# they were: a command run there writes to a private folder (/etc,
# /usr/local) and the machine's own folder does not change; a write outside
# the private folders (the root folder itself, /usr) is refused, so that a
# document's command that would change the machine fails its test; the
# scratch folder stays writable, and what is written there is seen outside.
# A held root (hold_private_root, in_held_root) is the same private root.
#
#   private_root.sh
set -u
helpers='private_root'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_private_root

# A row: the folder written to, and whether a write there is kept private
# (private), refused (refused) or seen outside (shared). A file that a
# broken private root lets through to the machine is removed at the end.
name=avx2check-private-root-test.$$
row=0
while read -r folder verdict; do
  row=$((row + 1))
  file=${folder%/}/$name
  cleanup="rm -f '$file'${cleanup:+; $cleanup}"
  [ ! -e "$file" ] || fail "$file is there before the test"
  inside=$(in_private_root "$tmp/row$row" '' "echo written >'$file'" "cat '$file' 2>/dev/null || true")
  [ -f "$tmp/row$row/status" ] || {
    cat "$tmp/row$row/err" >&2
    fail "no private root could be made"
  }
  if [ "$(cat "$tmp/row$row/status")" != 0 ]; then
    got=refused
  elif [ -e "$file" ]; then
    got=shared
  elif [ "$inside" = written ]; then
    got=private
  else
    got="lost (not seen inside either)"
  fi
  if [ "$got" = "$verdict" ]; then
    echo "a write to $folder in the private root: $got"
  elif [ "$got" = shared ]; then
    fail_later "a write to $folder in the private root changed this machine's $file, where it must be $verdict"
  else
    fail_later "a write to $folder in the private root: $got, where it must be $verdict:" \
      "$(cat "$tmp/row$row/err")"
  fi
done <<EOF_ROWS
/etc private
/usr/local private
/ refused
/usr refused
$tmp shared
EOF_ROWS

# The held root: a write at the root folder is refused there too.
hold_private_root "$tmp/held"
cleanup="$cleanup; rm -f '/$name'"
if in_held_root sh -c "echo written >'/$name'" 2>/dev/null; then
  fail_later "a write to / in a held private root succeeded, and changed this machine's /$name"
else
  echo "a write to / in a held private root: refused"
fi
exit $status
