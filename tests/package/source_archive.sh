#!/bin/sh
# The source archive: the git archive and sha256sum commands of
# doc/platforms.md's part source-archive (<version> the project's VERSION),
# run in a checkout of the sources whose folder also holds build trees (a
# preset's build folder with a kernel image and a Wine prefix), made as a
# careless "git add -A" would commit it. The archive is listed; it
# must hold the sources under one top folder named for the version, LICENSE
# included, and nothing of the build trees or the repository, and its .sha256
# must check it. Unpacked where no git checkout is and without
# SOURCE_DATE_EPOCH, it must build the tool and pack the release archive, each
# entry with the commit's time; with SOURCE_DATE_EPOCH set, with its time
# instead, over the commit's time that the archive holds. CPack's source
# package must refuse, and point to git archive.
#
#   source_archive.sh SOURCE_DIR BUILD_DIR VERSION CMAKE_ARGS...
set -eu
src=$1
build=$2
version=$3
shift 3
helpers='markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools git:git python3:python3
unset SOURCE_DATE_EPOCH
epoch=1600000000

# The document writes <version> for the version, which the commands run with.
doc=doc/platforms.md
command=$(markdown line "$src/$doc" source-archive '^git archive ') || fail "$doc gives no one git archive command"
echo "$doc: $command"
case $command in
  *" --prefix=avx2check-<version>/ "*"-o avx2check-<version>.tar.gz "*) ;;
  *) fail "$doc's git archive command does not make avx2check-<version>.tar.gz with avx2check-<version>/ at its top" ;;
esac
checksum=$(markdown line "$src/$doc" source-archive '^sha256sum ') || fail "$doc gives no one sha256sum command"
echo "$doc: $checksum"
command=$(printf '%s\n' "$command" | sed "s/<version>/$version/g")
checksum=$(printf '%s\n' "$checksum" | sed "s/<version>/$version/g")

copy=$tmp/checkout
copy_sources "$src" "$copy"
mkdir -p "$copy/build/musl" "$copy/build/windows/wine/drive_c" "$copy/build/kernel-cache" "$copy/build/testbed-cache"
for file in build/musl/CMakeCache.txt build/windows/wine/system.reg build/kernel-cache/vmlinuz build/testbed-cache/bookworm.tar; do
  echo "a build tree's" >"$copy/$file"
done
commit_sources "$copy" "$epoch"
(cd "$copy" && eval "$command") || fail "$doc's git archive command did not succeed"
(cd "$copy" && eval "$checksum") || fail "$doc's sha256sum command did not succeed"

archive=$copy/avx2check-$version.tar.gz
tar -tzf "$archive" >"$tmp/list" || fail "avx2check-$version.tar.gz is not a .tar.gz"
# The checksum file lies beside the archive and names it as it lies there.
(cd "$copy" && sha256sum -c "avx2check-$version.tar.gz.sha256") ||
  fail_later "avx2check-$version.tar.gz.sha256 does not check avx2check-$version.tar.gz beside it"
echo "avx2check-$version.tar.gz holds:"
sed 's/^/  /' "$tmp/list"
grep -v "^avx2check-$version/" "$tmp/list" >"$tmp/outside" && fail_later "entries outside avx2check-$version/: $(cat "$tmp/outside")"
grep -E "^avx2check-$version/(build|\.git)/" "$tmp/list" >"$tmp/leaked" &&
  fail_later "build trees or repository data in the archive: $(cat "$tmp/leaked")"
for entry in LICENSE README.md CMakeLists.txt CMakePresets.json app/main.cpp; do
  grep -qx "avx2check-$version/$entry" "$tmp/list" || fail_later "$entry is missing from the archive"
done

# The tool builds from what the archive holds, and packs its release
# archive with the commit's time, which travels in the source archive: no git
# checkout is around the unpacked sources, and no SOURCE_DATE_EPOCH is set.
# Set, SOURCE_DATE_EPOCH is the time instead, as in a checkout.
mkdir "$tmp/unpacked"
tar -xzf "$archive" -C "$tmp/unpacked"
unpacked=$tmp/unpacked/avx2check-$version
# packed TIME WHAT [VARIABLE=VALUE]: the unpacked build packed, with the
# variable set, into a folder of its own; every entry of its release archive
# must carry TIME, which WHAT names.
packed() {
  folder=$tmp/unpacked-package-$1
  if env ${3:+"$3"} cpack --config "$tmp/unpacked-build/CPackConfig.cmake" -B "$folder" >"$tmp/log" 2>&1; then
    release=$(find "$folder" -maxdepth 1 \( -name '*.zip' -o -name '*.tar.gz' \))
    [ -n "$release" ] || fail "cpack left no release archive in $folder"
    python3 "$(dirname "$0")/../lib/bin/entries.py" "$release" >"$tmp/entries" || fail "cannot read $release"
    awk -v time="$1" '/^gzip / { next } $4 != time { print "time " $4 ", not " time ": " $5 }' \
      "$tmp/entries" >"$tmp/wrong"
    if [ -s "$tmp/wrong" ]; then
      cat "$tmp/wrong" >&2
      fail_later "$(basename "$release"), packed from the source archive${3:+ under $3}, does not carry $2"
    else
      echo "$(basename "$release"), packed from the source archive${3:+ under $3}: every entry has $2, $1"
    fi
    # and its RELEASE names the commit, which travels in the source archive too
    mkdir "$folder/unpacked"
    (cd "$folder/unpacked" && cmake -E tar xf "$release") || fail "cannot unpack $release"
    commit=$(git -C "$copy" rev-parse HEAD)
    if grep -qx "commit $commit" "$folder/unpacked"/*/RELEASE; then
      echo "$(basename "$release"), packed from the source archive${3:+ under $3}: RELEASE names the commit, $commit"
    else
      fail_later "$(basename "$release")'s RELEASE${3:+ under $3} does not name the commit $commit:" \
        "$(cat "$folder/unpacked"/*/RELEASE)"
    fi
  else
    cat "$tmp/log" >&2
    fail_later "cpack made no release archive from the source archive ${3:-}"
  fi
}
if sh "$(dirname "$0")/../lib/bin/build_tool.sh" "$unpacked" "$tmp/unpacked-build" "$@"; then
  packed "$epoch" "the commit's time"
  packed 1234567890 "SOURCE_DATE_EPOCH's time" SOURCE_DATE_EPOCH=1234567890
else
  fail_later "the tool does not build from the source archive"
fi

# CPack's source package would pack the folder as it lies: it refuses.
if cpack --config "$build/CPackSourceConfig.cmake" -B "$tmp/cpack-source" >"$tmp/log" 2>&1; then
  fail_later "cpack made a source package"
fi
grep -q "git archive" "$tmp/log" || {
  cat "$tmp/log" >&2
  fail_later "cpack's refusal does not name git archive"
}
[ -z "$(find "$tmp/cpack-source" -maxdepth 1 -type f 2>/dev/null)" ] || fail_later "cpack left a source package"
exit $status
