#!/bin/sh
# Shows that lib/bin/ensure_packages.sh, which .ci/run and run_suite.sh give
# tests/debian-packages.txt, asks apt for just the packages that are
# missing, and takes a line A|B as one of several packages that give the
# same program: none when any is installed, else the last (Debian's own).
# dpkg-query, apt-get and id are stand-ins that record what they are asked.
#
#   ensure_packages.sh
set -u
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
ensure=$(cd "$(dirname "$0")/../lib/bin" && pwd)/ensure_packages.sh
bin=$tmp/bin
mkdir -p "$bin" || fail "cannot make $bin"
# dpkg-query -W -f=FORMAT PACKAGE: installed exactly when PACKAGE is a word
# of $installed.
cat >"$bin/dpkg-query" <<'STAND_IN' || fail "cannot make $bin/dpkg-query"
#!/bin/sh
for p in $installed; do
  [ "$p" = "$3" ] && echo 'install ok installed' && exit 0
done
exit 1
STAND_IN
printf '#!/bin/sh\necho "$*" >>"$asked"\n' >"$bin/apt-get" &&
  printf '#!/bin/sh\necho 0\n' >"$bin/id" &&
  chmod +x "$bin/dpkg-query" "$bin/apt-get" "$bin/id" || fail "cannot make the stand-ins in $bin"

# row INSTALLED EXPECTED PACKAGE...: with the packages INSTALLED, apt-get
# is asked EXPECTED (its calls, one a line, joined by "; ").
row() {
  _installed=$1 _expected=$2
  shift 2
  : >"$tmp/asked"
  installed=$_installed asked=$tmp/asked PATH=$bin:$PATH sh "$ensure" "$@" >"$tmp/out" 2>&1 ||
    fail_later "$*, with $_installed installed: ensure_packages.sh failed: $(cat "$tmp/out")"
  _got=$(sed 's/$/; /' "$tmp/asked" | tr -d '\n')
  if [ "$_got" = "$_expected" ]; then
    echo "$*, with [$_installed] installed: asks [$_got]"
  else
    fail_later "$*, with [$_installed] installed: apt-get is asked [$_got], not [$_expected]"
  fi
}
row "cmake make" "" cmake make
row "cmake" "update; install -y make; " cmake make
row "kubectl" "" 'kubectl|kubernetes-client'
row "kubernetes-client" "" 'kubectl|kubernetes-client'
row "" "update; install -y kubernetes-client; " 'kubectl|kubernetes-client'
row "cmake" "update; install -y kubernetes-client git; " cmake 'kubectl|kubernetes-client' git
exit "$status"
