#!/bin/sh
# Makes the release archive from two copies of the sources, each a git
# checkout whose one commit has the same time, in different folders, at
# different times, the second under umask 077 with every source file's time
# changed and in another time zone (package.second_checkout's, elsewhere in
# lib/sh/common.sh), and compares the two archives and their
# .sha256 files byte for byte. Then checks what the bytes record: no name or
# time in the gzip header, entries in name order, each with the commit's
# time, owner 0:0 (a ZIP may record none) and mode 0755 or 0644; that
# SOURCE_DATE_EPOCH, when set, is the time instead; and that sources with
# neither a commit nor SOURCE_DATE_EPOCH (nor the time a source archive
# holds) make no archive.
#
#   reproducible.sh SOURCE_DIR SECOND_CHECKOUT CMAKE_ARGS...
#
# SECOND_CHECKOUT is the second checkout, built and packed, that
# package.second_checkout made (second_checkout.sh).
set -eu
src=$1
two=$2
shift 2
here=$(dirname "$0")
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools git:git python3:python3
unset SOURCE_DATE_EPOCH
epoch=$commit_time

# pack COPY CMAKE_ARGS...: the checkout in COPY built in COPY/build and
# packed into COPY/package.
pack() {
  copy=$1
  shift
  sh "$here/../lib/bin/build_tool.sh" "$copy" "$copy/build" "$@"
  quiet cpack --config "$copy/build/CPackConfig.cmake" -B "$copy/package"
}
one=$tmp/one/avx2check
checkout_sources "$src" "$one" "$epoch"
pack "$one" "$@"
[ -d "$two/package" ] || fail "no second build in $two: package.second_checkout, which makes it, failed"

archive=$(find "$one/package" -maxdepth 1 \( -name '*.zip' -o -name '*.tar.gz' \))
[ -n "$archive" ] || fail "no archive was made"
name=$(basename "$archive")
echo "archive: $name"
for file in "$name" "$name.sha256"; do
  [ -f "$two/package/$file" ] || fail "the second build made no $file"
  sha256sum "$one/package/$file" "$two/package/$file"
  cmp "$one/package/$file" "$two/package/$file" || fail_later "the two builds' $file differ"
done

# check ARCHIVE TIME: what its bytes record beside the contents.
check() {
  python3 "$here/../lib/bin/entries.py" "$1" >"$tmp/entries" || fail "cannot read $1"
  if [ "${1%.tar.gz}" != "$1" ]; then
    [ "$(head -n 1 "$tmp/entries")" = "gzip name=no time=0" ] ||
      fail_later "$(basename "$1")'s gzip header records a name or a time"
    sed -i 1d "$tmp/entries"
  fi
  awk '{ print $5 }' "$tmp/entries" >"$tmp/names"
  LC_ALL=C sort "$tmp/names" | cmp -s - "$tmp/names" || fail_later "$(basename "$1")'s entries are not in name order"
  awk -v time="$2" '
    !($3 == "0:0" || $3 == "-") { print "owned by " $3 ": " $5 }
    $4 != time { print "time " $4 ", not " time ": " $5 }
    $1 == "d" && $2 != "0755" || $1 == "f" && $2 != "0755" && $2 != "0644" { print "mode " $2 ": " $5 }
  ' "$tmp/entries" >"$tmp/wrong"
  [ ! -s "$tmp/wrong" ] || {
    cat "$tmp/wrong" >&2
    fail_later "$(basename "$1")'s entries do not all carry owner 0:0, mode 0755 or 0644 and time $2"
  }
}
check "$archive" "$epoch"
cat "$tmp/entries"
check "$two/package/$name" "$epoch"

# SOURCE_DATE_EPOCH, when set, is the time the entries carry.
SOURCE_DATE_EPOCH=1234567890 quiet cpack --config "$one/build/CPackConfig.cmake" -B "$tmp/given"
check "$tmp/given/$name" 1234567890

# cmake -P prints the same times as the archives carry.
release_time() { cmake -P "$one/cmake/release/time.cmake" 2>&1; }
said=$(release_time) || true
[ "$said" = "$epoch" ] || fail_later "cmake -P cmake/release/time.cmake says \"$said\", not the commit's $epoch"
said=$(SOURCE_DATE_EPOCH=1234567890 release_time) || true
[ "$said" = 1234567890 ] || fail_later "cmake -P cmake/release/time.cmake says \"$said\" under SOURCE_DATE_EPOCH=1234567890"

# Without a commit and without SOURCE_DATE_EPOCH, no archive.
mv "$one/.git" "$one/not-git"
if cpack --config "$one/build/CPackConfig.cmake" -B "$tmp/no-time" >"$tmp/log" 2>&1; then
  fail_later "cpack made an archive of sources that are not a git checkout, without SOURCE_DATE_EPOCH"
fi
grep -q SOURCE_DATE_EPOCH "$tmp/log" || {
  cat "$tmp/log" >&2
  fail_later "cpack did not say that SOURCE_DATE_EPOCH is needed"
}
[ ! -e "$tmp/no-time/$name" ] || fail_later "an archive was left in the package folder all the same"
if said=$(release_time); then
  fail_later "cmake -P cmake/release/time.cmake gives a time, $said, to sources with no commit"
fi
printf '%s\n' "$said" | grep -q SOURCE_DATE_EPOCH ||
  fail_later "cmake -P cmake/release/time.cmake does not say that SOURCE_DATE_EPOCH is needed: $said"
exit $status
