#!/bin/sh
# Authenticode: makes a throwaway CA and a code-signing certificate issued by
# it (PEM files, and a PKCS#12 bundle with a password), builds the Windows
# tool from checkouts of the sources whose one commit has a fixed time, and
# packs it with each way of signing, and some that must fail:
#
#   pem      certificate chain and key: the ZIP's exe verifies against the CA,
#            carries the commit's time as its signing time, gives the unsigned
#            release's exe back when its signature is removed, fails to
#            verify with one byte of its code changed, and runs under Wine
#            with the answer of the tested tool; a second build a second
#            later, elsewhere (lib/sh/common.sh: another folder, umask 077,
#            other file times, another time zone), gives the same ZIP
#   pkcs12   the bundle and a password file, with SOURCE_DATE_EPOCH: as above,
#            and neither the password nor a line of the key is anywhere in
#            the build folder, the logs, the package folder or the ZIP
#   pkcs11   the key on a software token (SoftHSM, through OpenSSL's PKCS#11
#            engine), the certificate chain, and the token's PIN in the
#            password file: the exe verifies, carries the commit's time and
#            gives the unsigned one back, as pem's
#   wrong-password, garbage-key, other-key (a key the certificate does not
#            hold): cpack fails and says so, and leaves no ZIP
#
# Packaging finds osslsigncode on PATH, where a wrapper records the arguments
# of every run: each way must run it, and the password must be in none of
# its command lines.
#
#   authenticode.sh SOURCE_DIR TOOL OBJDUMP WINE_RUN WINE_PREFIX CMAKE_ARGS...
#       (WINE_RUN WINE_PREFIX: the build's Wine runner and its prefix)
set -eu
src=$1
tool=$2
objdump=$3
wine_run=$4
wine_prefix=$5
shift 5
here=$(dirname "$0")
helpers='verdict'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
softhsm=/usr/lib/softhsm/libsofthsm2.so
require_tools osslsigncode:osslsigncode openssl:openssl git:git python3:python3 softhsm2-util:softhsm2 \
  "$softhsm:softhsm2" "$objdump:binutils-mingw-w64-x86-64"
openssl engine pkcs11 >/dev/null 2>&1 || not_installed "OpenSSL's PKCS#11 engine:libengine-pkcs11-openssl"
# The CMake arguments, each quoted, for the functions below to eval.
cmake_args=
for arg do
  cmake_args="$cmake_args '$(printf '%s' "$arg" | sed "s/'/'\\\\''/g")'"
done
unset SOURCE_DATE_EPOCH
epoch=$commit_time
# The keys, outside every source and build folder. The password is made for
# this run, so that finding it anywhere means it leaked.
keys=$tmp/keys
mkdir "$keys"
password="pw-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
printf '%s\n' "$password" >"$keys/password"
printf 'pw-%s\n' "$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')" >"$keys/wrong-password"
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/ca.key" -out "$keys/ca.pem" -days 30 \
  -subj "/CN=avx2check test CA" -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign
quiet openssl req -newkey rsa:2048 -nodes -keyout "$keys/signer.key" -out "$keys/signer.csr" \
  -subj "/CN=avx2check test publisher"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
  >"$keys/signer.ext"
quiet openssl x509 -req -in "$keys/signer.csr" -CA "$keys/ca.pem" -CAkey "$keys/ca.key" -CAcreateserial \
  -days 30 -extfile "$keys/signer.ext" -out "$keys/signer.pem"
cat "$keys/signer.pem" "$keys/ca.pem" >"$keys/chain.pem"
quiet openssl pkcs12 -export -in "$keys/signer.pem" -inkey "$keys/signer.key" -certfile "$keys/ca.pem" \
  -out "$keys/signer.p12" -passout "file:$keys/password"
quiet openssl genrsa -out "$keys/other.key" 2048
echo "not a key" >"$keys/garbage.key"
key_line=$(sed -n 2p "$keys/signer.key")
# The signing key on a token of its own, whose PIN is the password.
SOFTHSM2_CONF=$keys/softhsm2.conf
export SOFTHSM2_CONF
mkdir "$keys/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\n' "$keys/tokens" >"$SOFTHSM2_CONF"
quiet softhsm2-util --init-token --free --label avx2check --pin "$password" --so-pin "$password"
quiet softhsm2-util --import "$keys/signer.key" --token avx2check --label signer --id 01 --pin "$password"
token_key='pkcs11:token=avx2check;object=signer;type=private'

# osslsigncode, as the builds find it: each run's arguments, one a line, are
# added to the file $argv_file names, and the real one runs.
mkdir "$tmp/wrapper"
cat >"$tmp/wrapper/osslsigncode" <<WRAPPER
#!/bin/sh
printf '%s\\n' "\$@" >>"\$argv_file"
exec '$(command -v osslsigncode)' "\$@"
WRAPPER
chmod +x "$tmp/wrapper/osslsigncode"

logs=$tmp/logs
mkdir "$logs"

# pack COPY NAME SIGNING_OPTION...: COPY's build configured with these signing
# options and no others, the tool built, and packed into $tmp/NAME; the
# status is cpack's. The arguments of osslsigncode's runs go to
# $logs/NAME.argv.
pack() {
  copy=$1
  name=$2
  shift 2
  argv_file=$logs/$name.argv
  export argv_file
  eval "set -- $cmake_args -DAVX2CHECK_BUILD_TESTS=OFF \"\$@\""
  PATH=$tmp/wrapper:$PATH cmake -S "$copy" -B "$copy/build" -DAVX2CHECK_SIGN_CERT= -DAVX2CHECK_SIGN_KEY= \
    -DAVX2CHECK_SIGN_PKCS12= -DAVX2CHECK_SIGN_PASSWORD_FILE= -DAVX2CHECK_SIGN_PKCS11_MODULE= \
    -DAVX2CHECK_SIGN_PKCS11_KEY= "$@" >"$logs/$name.configure" 2>&1 &&
    cmake --build "$copy/build" >>"$logs/$name.configure" 2>&1 || {
    cat "$logs/$name.configure" >&2
    fail "$name: cmake did not configure and build $copy/build"
  }
  cpack --config "$copy/build/CPackConfig.cmake" -B "$tmp/$name" >"$logs/$name.cpack" 2>&1
}
zip_of() {  # the ZIP in the package folder $tmp/NAME, if any
  find "$tmp/$1" -maxdepth 1 -name '*.zip' 2>/dev/null
}
unpack() {  # unpacks NAME's ZIP: $exe is its bin/avx2check.exe, $explain_exe its bin/avx2check-explain.exe
  mkdir "$tmp/$1/unpacked"
  (cd "$tmp/$1/unpacked" && cmake -E tar xf "$(zip_of "$1")") || fail "$1: cannot unpack its ZIP"
  exe=$(find "$tmp/$1/unpacked" -path '*/bin/avx2check.exe')
  [ -n "$exe" ] || fail "$1: no bin/avx2check.exe in the ZIP"
  explain_exe=$(find "$tmp/$1/unpacked" -path '*/bin/avx2check-explain.exe')
  [ -n "$explain_exe" ] || fail "$1: no bin/avx2check-explain.exe in the ZIP"
}

# The unsigned release, from the same build.
one=$tmp/one/avx2check
checkout_sources "$src" "$one" "$epoch"
pack "$one" unsigned || {
  cat "$logs/unsigned.cpack" >&2
  fail "cpack did not make the unsigned ZIP"
}
unpack unsigned
unsigned_exe=$exe unsigned_explain_exe=$explain_exe
# Its entries' types, modes, owners and names (their time is
# SOURCE_DATE_EPOCH's where it is set).
entries() { python3 "$here/../lib/bin/entries.py" "$(zip_of "$1")" | awk '{ print $1, $2, $3, $5 }'; }
entries unsigned >"$tmp/unsigned.entries"

# signed NAME SIGNING_TIME: what NAME's ZIP must be, signed with the test key.
signed() {
  unpack "$1"
  osslsigncode verify -CAfile "$keys/ca.pem" -in "$exe" >"$logs/$1.verify" 2>&1 || {
    cat "$logs/$1.verify" >&2
    fail_later "$1: the ZIP's exe does not verify against the test CA"
  }
  grep -q "Subject: /CN=avx2check test publisher" "$logs/$1.verify" ||
    fail_later "$1: the ZIP's exe is not signed by the test publisher"
  grep -q "^Message digest algorithm *: SHA256" "$logs/$1.verify" || fail_later "$1: not signed with SHA-256"
  when=$(LC_ALL=C date -u -d "@$2" '+%b %e %H:%M:%S %Y GMT')
  grep -q "Signing time: $when" "$logs/$1.verify" ||
    fail_later "$1: the signing time is not $when: $(grep 'Signing time' "$logs/$1.verify")"
  osslsigncode remove-signature -in "$exe" -out "$tmp/$1/removed.exe" >"$logs/$1.remove" 2>&1 ||
    fail_later "$1: osslsigncode cannot remove its signature"
  cmp "$tmp/$1/removed.exe" "$unsigned_exe" ||
    fail_later "$1: without its signature, the exe is not the unsigned release's"
  # avx2check-explain.exe is signed the same way.
  osslsigncode verify -CAfile "$keys/ca.pem" -in "$explain_exe" >"$logs/$1.explain.verify" 2>&1 &&
    osslsigncode remove-signature -in "$explain_exe" -out "$tmp/$1/removed-explain.exe" >"$logs/$1.explain.remove" 2>&1 &&
    cmp "$tmp/$1/removed-explain.exe" "$unsigned_explain_exe" || {
    cat "$logs/$1.explain.verify" >&2
    fail_later "$1: avx2check-explain.exe does not verify, or is not the unsigned release's without its signature"
  }
  entries "$1" | cmp -s - "$tmp/unsigned.entries" ||
    fail_later "$1: the ZIP's entries differ from the unsigned ZIP's in name, type, mode or owner"
  (cd "$tmp/$1" && sha256sum -c --quiet -- *.zip.sha256) || fail_later "$1: the ZIP does not match its .sha256"
}

# no_secrets FILE...: neither the password nor a line of the key is in these
# files and folders (a build, its logs, a package folder with CPack's staging
# folder and what its ZIP holds).
no_secrets() {
  for secret in "$password" "$key_line"; do
    if grep -rlF -e "$secret" "$@" >"$tmp/leaks"; then
      fail_later "the password or a line of the key is in: $(cat "$tmp/leaks")"
    fi
  done
}

# signing_runs NAME: NAME's packing ran osslsigncode sign through the
# wrapper, and the password was on none of its command lines.
signing_runs() {
  grep -qx sign "$logs/$1.argv" 2>/dev/null ||
    fail_later "$1: packaging ran no osslsigncode sign through the wrapper on PATH"
  if grep -qF -e "$password" "$logs/$1.argv" 2>/dev/null; then
    fail_later "$1: the password is on osslsigncode's command line: $(tr '\n' ' ' <"$logs/$1.argv")"
  fi
}

# Each way of signing: its name, SOURCE_DATE_EPOCH (- for none: the commit's
# time is the signing time), whether cpack succeeds, and the options. The
# options are split into words: $keys, made by mktemp, holds no space.
while read -r name time expect options; do
  echo "== $name"
  [ "$time" = - ] || export SOURCE_DATE_EPOCH="$time"
  # shellcheck disable=SC2086
  pack "$one" "$name" $options </dev/null && result=ok || result=fails
  unset SOURCE_DATE_EPOCH
  if [ "$result" != "$expect" ]; then
    cat "$logs/$name.cpack" >&2
    fail_later "$name: cpack $result, where it should have been $expect"
  elif [ "$expect" = ok ]; then
    [ "$time" != - ] || time=$epoch
    signed "$name" "$time"
  else
    [ -z "$(zip_of "$name")" ] || fail_later "$name: a ZIP was left in the package folder"
    grep -q "signing failed: osslsigncode could not sign avx2check.exe" "$logs/$name.cpack" || {
      cat "$logs/$name.cpack" >&2
      fail_later "$name: cpack did not say that signing failed, that osslsigncode could not sign avx2check.exe"
    }
  fi
  signing_runs "$name"
  no_secrets "$one" "$tmp/$name" "$logs/$name".*
done <<ROWS
pem             -           ok     -DAVX2CHECK_SIGN_CERT=$keys/chain.pem -DAVX2CHECK_SIGN_KEY=$keys/signer.key
pkcs12          1234567890  ok     -DAVX2CHECK_SIGN_PKCS12=$keys/signer.p12 -DAVX2CHECK_SIGN_PASSWORD_FILE=$keys/password
pkcs11          -           ok     -DAVX2CHECK_SIGN_CERT=$keys/chain.pem -DAVX2CHECK_SIGN_PKCS11_MODULE=$softhsm -DAVX2CHECK_SIGN_PKCS11_KEY=$token_key -DAVX2CHECK_SIGN_PASSWORD_FILE=$keys/password
wrong-password  -           fails  -DAVX2CHECK_SIGN_PKCS12=$keys/signer.p12 -DAVX2CHECK_SIGN_PASSWORD_FILE=$keys/wrong-password
garbage-key     -           fails  -DAVX2CHECK_SIGN_CERT=$keys/chain.pem -DAVX2CHECK_SIGN_KEY=$keys/garbage.key
other-key       -           fails  -DAVX2CHECK_SIGN_CERT=$keys/chain.pem -DAVX2CHECK_SIGN_KEY=$keys/other.key
ROWS

# A second signed build of the same commit: elsewhere, a second later, under
# umask 077, in another time zone, from sources with other file times.
sleep 1
two=$tmp/a-second-folder-with-a-longer-name/avx2check
second_checkout "$src" "$two" "$epoch" pack "$two" second -DAVX2CHECK_SIGN_CERT="$keys/chain.pem" \
  -DAVX2CHECK_SIGN_KEY="$keys/signer.key" || {
  cat "$logs/second.cpack" >&2
  fail "cpack did not make the second signed ZIP"
}
zip=$(basename "$(zip_of pem)")
for file in "$zip" "$zip.sha256"; do
  cmp "$tmp/pem/$file" "$tmp/second/$file" || fail_later "the two signed builds' $file differ"
done

# One byte changed in the middle of the code: the signature no longer holds.
exe=$(find "$tmp/pem/unpacked" -path '*/bin/avx2check.exe')
text=$("$objdump" -h "$exe" | awk '$2 == ".text" { print $3, $6 }')
[ -n "$text" ] || fail "no .text section in $exe"
offset=$((0x${text#* } + 0x${text% *} / 2))
byte=$(od -An -tu1 -j "$offset" -N1 "$exe" | tr -d ' ')
cp "$exe" "$tmp/changed.exe"
# shellcheck disable=SC2059 # the format is the byte, as an octal escape
printf "\\$(printf '%03o' $((byte ^ 1)))" | dd of="$tmp/changed.exe" bs=1 seek="$offset" conv=notrunc 2>/dev/null
cmp -s "$exe" "$tmp/changed.exe" && fail "could not change a byte of $tmp/changed.exe"
if osslsigncode verify -CAfile "$keys/ca.pem" -in "$tmp/changed.exe" >"$logs/changed.verify" 2>&1; then
  fail_later "the exe with one byte of its code changed still verifies"
fi

# The signed exe runs under Wine and answers as the tested one does.
"$wine_run" "$wine_prefix" "$tool" >"$tmp/tested.out" 2>&1 || fail "the tested tool does not run under Wine"
"$wine_run" "$wine_prefix" "$exe" >"$tmp/signed.out" 2>&1 || fail_later "the signed exe does not run under Wine"
echo "the signed exe under Wine: $(tr -d '\r' <"$tmp/signed.out")"
read_verdict "$tmp/signed.out" fail_later
cmp -s "$tmp/tested.out" "$tmp/signed.out" || fail_later "the signed exe's output differs from the tested tool's"

signing_runs second
no_secrets "$two" "$tmp/second" "$logs/second".*
exit $status
