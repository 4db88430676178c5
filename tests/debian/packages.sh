# shellcheck shell=sh
# Sourced by the debian tests, after common.sh.
#
# need_debian_tools COMMAND...: skips (fails under CI=true) unless each
# command is here, naming the Debian package that has it.
# build_packages SOURCES: runs dpkg-buildpackage -us -uc in SOURCES, as a
# packager does, so that the .changes, the source package and the .deb
# files land in the folder above it; on failure shows the end of its log.
# The packages' time is debian/changelog's: dpkg sets SOURCE_DATE_EPOCH from
# it unless it is set already, so it must not be.

need_debian_tools() {
  for command do
    case $command in
      dpkg-buildpackage | dpkg-deb | dpkg-parsechangelog) package=dpkg-dev ;;
      dh) package=debhelper ;;
      *) package=$command ;;
    esac
    command -v "$command" >/dev/null || skip "$command is not installed (Debian: $package)"
  done
}

build_packages() {
  (
    unset SOURCE_DATE_EPOCH
    cd "$1" && dpkg-buildpackage -us -uc
  ) >"$1.log" 2>&1 || {
    tail -n 60 "$1.log" >&2
    fail "dpkg-buildpackage in $1 did not succeed (log: $1.log)"
  }
}
