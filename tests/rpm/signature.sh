#!/bin/sh
# The packages the rpm fixture built (RPMS_DIR), the binary ones and the
# source package alike, signed as the publisher signs
# them (rpmsign, with %__gpg pointed at gpg, which Debian's rpm names gpg2)
# with a throwaway key, and checked with rpm -K as a user checks them: with
# an rpm keyring that lacks the key, the signature is not good; once the
# key is imported, it is; a package changed after signing is not good.
#
#   signature.sh RPMS_DIR
set -eu
rpms_dir=$1
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools rpm:rpm rpmsign:rpm gpg:gnupg gpgconf:gnupg
[ -d "$rpms_dir/RPMS/x86_64" ] || fail "the rpm fixture (rpm.build) built nothing into $rpms_dir"

export GNUPGHOME="$tmp/g"
mkdir -m 700 "$GNUPGHOME"
cleanup='gpgconf --kill all 2>/dev/null || true'
quiet gpg --batch --passphrase '' --quick-gen-key 'avx2check packager <packager@example.invalid>' rsa3072 sign never
key=$(gpg --batch --with-colons --list-secret-keys | awk -F: '/^fpr:/ { print $10; exit }')
gpg --batch --armor --export "$key" >"$tmp/publisher.asc"

mkdir "$tmp/signed"
cp "$rpms_dir"/RPMS/x86_64/*.rpm "$rpms_dir"/SRPMS/*.src.rpm "$tmp/signed/" || fail "the rpm fixture made no source package"
rpmsign --define "_gpg_name $key" --define '__gpg /usr/bin/gpg' --addsign "$tmp"/signed/*.rpm >"$tmp/log" 2>&1 || {
  cat "$tmp/log" >&2
  fail "rpmsign could not sign the packages"
}
db=$tmp/rpmdb
quiet rpm --dbpath "$db" --initdb

check() {  # check WHEN EXPECTED: rpm -K on each signed package says EXPECTED
  for package in "$tmp"/signed/*.rpm; do
    said=$(cd "$tmp/signed" && rpm --dbpath "$db" -K "$(basename "$package")" 2>&1) || true
    echo "$1: $said"
    [ "$said" = "$(basename "$package"): $2" ] || fail_later "$1, rpm -K does not say \"$2\" of $(basename "$package")"
  done
}
check "before the key is imported" "digests SIGNATURES NOT OK"
quiet rpm --dbpath "$db" --import "$tmp/publisher.asc"
check "after the key is imported" "digests signatures OK"
# rpm -K's exit status says the same.
for package in "$tmp"/signed/*.rpm; do
  rpm --dbpath "$db" -K "$package" >/dev/null 2>&1 || fail_later "rpm -K fails a good package: $(basename "$package")"
done

# One byte of the payload changed: the signature no longer holds.
changed=$tmp/changed.rpm
cp "$(ls "$tmp"/signed/avx2check-[0-9]*.x86_64.rpm)" "$changed"
size=$(wc -c <"$changed")
printf '\001' | dd of="$changed" bs=1 seek=$((size - 100)) conv=notrunc 2>/dev/null
if rpm --dbpath "$db" -K "$changed" >"$tmp/changed" 2>&1; then
  fail_later "rpm -K finds a changed package good: $(cat "$tmp/changed")"
fi
echo "a changed package: $(cat "$tmp/changed")"
exit $status
