#!/bin/sh
# Installs whichever of the named Debian packages are missing, with sudo
# unless run as root.
#
#   ensure_packages.sh PACKAGE...
#
# A PACKAGE of the form A|B|... is one of several that give the same
# program: none is installed when any already is, else the last, the one
# Debian's own archive has (kubectl|kubernetes-client: a machine may carry
# a vendor's kubectl, which Debian's package cannot be installed beside).
set -eu
installed() {
  dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q 'install ok installed'
}
missing=
for package in "$@"; do
  choice=
  rest=$package
  while :; do
    choice=${rest%%|*}
    installed "$choice" && continue 2
    [ "$rest" != "$choice" ] || break
    rest=${rest#*|}
  done
  missing="$missing $choice"
done
[ -n "$missing" ] || exit 0
echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then as_root=; else as_root=sudo; fi
$as_root apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y $missing
