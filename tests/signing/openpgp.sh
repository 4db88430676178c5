#!/bin/sh
# OpenPGP: makes a throwaway signing key in a scratch GNUPGHOME, builds the
# tool from a checkout of the sources configured with AVX2CHECK_SIGN_GPG_KEY,
# and packs it. Beside the archive lies <archive>.asc, an armored detached
# signature that gpgv accepts with the public key alone; the archive with
# one byte changed fails it, and so does another file; the archive is still
# the one its .sha256 names. Packed again unsigned into the same folder, the
# archive has no .asc beside it. A key the keyring does not hold makes cpack
# fail and say so, and leaves neither archive nor .asc, nor those an earlier
# packing left in the package folder.
#
#   openpgp.sh SOURCE_DIR CMAKE_ARGS...
set -eu
src=$1
shift
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools gpg:gnupg gpgv:gpgv gpgconf:gnupg git:git

GNUPGHOME=$tmp/gnupg
export GNUPGHOME
mkdir -m 700 "$GNUPGHOME"
cleanup='gpgconf --kill gpg-agent 2>/dev/null || true'
quiet gpg --batch --passphrase '' --quick-gen-key 'avx2check test <test@example.invalid>' ed25519 sign never
key=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
[ -n "$key" ] || fail "gpg made no key"
gpg --batch --export "$key" >"$tmp/public.gpg"

copy=$tmp/checkout
checkout_sources "$src" "$copy" "$commit_time"
sh "$(dirname "$0")/../lib/bin/build_tool.sh" "$copy" "$copy/build" "$@" -DAVX2CHECK_SIGN_GPG_KEY="$key"
quiet cpack --config "$copy/build/CPackConfig.cmake" -B "$tmp/package"
archive=$(find "$tmp/package" -maxdepth 1 \( -name '*.zip' -o -name '*.tar.gz' \))
[ -n "$archive" ] || fail "no archive was made"
name=$(basename "$archive")
[ -f "$archive.asc" ] || fail "no $name.asc beside $name"
head -n 1 "$archive.asc" | grep -qx -e '-----BEGIN PGP SIGNATURE-----' || fail_later "$name.asc is not armored"
(cd "$tmp/package" && sha256sum -c --quiet "$name.sha256") || fail_later "$name does not match its .sha256"

# A copy of the archive with one byte changed, and a file that is not it.
cp "$archive" "$tmp/changed"
size=$(wc -c <"$archive")
# The middle byte with its lowest bit flipped: an "x" written there would
# change nothing in an archive whose middle byte is one already.
byte=$(od -An -tu1 -j $((size / 2)) -N1 "$archive" | tr -d ' ')
# shellcheck disable=SC2059 # the format is the byte, as an octal escape
printf "\\$(printf '%03o' $((byte ^ 1)))" | dd of="$tmp/changed" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
cmp -s "$archive" "$tmp/changed" && fail "could not change a byte of the archive's copy"
cp "$archive.sha256" "$tmp/other"

# SIGNED FILE VERDICT: what gpgv, given only the public key, says of the file
# and the .asc.
while read -r file verdict; do
  if gpgv --keyring "$tmp/public.gpg" "$archive.asc" "$file" >"$tmp/gpgv" 2>&1; then said=good; else said=bad; fi
  echo "gpgv on $(basename "$file"): $said"
  [ "$said" = "$verdict" ] || {
    cat "$tmp/gpgv" >&2
    fail_later "gpgv found the signature of $(basename "$file") $said, not $verdict"
  }
done <<ROWS
$archive     good
$tmp/changed bad
$tmp/other   bad
ROWS

# The same build packed again unsigned, into the same folder: the .asc of
# the signed packing goes, and no signature lies beside an unsigned archive.
quiet cmake "$copy/build" -DAVX2CHECK_SIGN_GPG_KEY=
quiet cpack --config "$copy/build/CPackConfig.cmake" -B "$tmp/package"
[ -f "$archive" ] || fail_later "packed unsigned, the build made no $name"
[ ! -e "$archive.asc" ] || fail_later "packed unsigned into the same folder, $name.asc of the signed packing is left"

# A key that is not in the keyring, packing into the folder the packings
# above filled: no archive and no signature, of this packing or of
# the earlier one, and a message that names the step.
quiet cmake "$copy/build" -DAVX2CHECK_SIGN_GPG_KEY=no-such-key@example.invalid
if cpack --config "$copy/build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/log" 2>&1; then
  fail_later "cpack succeeded with a key that is not in the keyring"
fi
grep -q "signing failed: gpg could not sign $name" "$tmp/log" || {
  cat "$tmp/log" >&2
  fail_later "cpack did not say that signing failed, that gpg could not sign $name"
}
[ -z "$(find "$tmp/package" -maxdepth 1 -type f 2>/dev/null)" ] ||
  fail_later "files were left in the package folder: $(find "$tmp/package" -maxdepth 1 -type f)"
exit $status
