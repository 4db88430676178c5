#!/bin/sh
# The source archive: the git archive command of doc/platforms.md, run in a
# checkout of the sources whose folder also holds build trees (a preset's
# build folder with a kernel image and a Wine prefix), made as a careless
# "git add -A" would commit it. The archive is listed; it must hold the
# sources under one top folder named for the version, LICENSE included, and
# nothing of the build trees or the repository, and the tool must build from
# it. CPack's source package must refuse, and point to git archive.
#
#   source_archive.sh SOURCE_DIR BUILD_DIR VERSION CMAKE_ARGS...
set -eu
src=$1
build=$2
version=$3
shift 3
# shellcheck source=SCRIPTDIR/../lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
command -v git >/dev/null || skip "git is not installed (Debian: git)"

doc=doc/platforms.md
command=$(grep -E '^git archive ' "$src/$doc" || true)
[ "$(printf '%s\n' "$command" | grep -c .)" = 1 ] || fail "$doc gives no one git archive command"
echo "$doc: $command"
case $command in
  *" --prefix=avx2check-$version/ "*"-o avx2check-$version.tar.gz "*) ;;
  *) fail "$doc's git archive command does not make avx2check-$version.tar.gz with avx2check-$version/ at its top" ;;
esac

copy=$tmp/checkout
copy_sources "$src" "$copy"
mkdir -p "$copy/build/musl" "$copy/build/windows/wine/drive_c" "$copy/build/kernel-cache"
for file in build/musl/CMakeCache.txt build/windows/wine/system.reg build/kernel-cache/vmlinuz; do
  echo "a build tree's" >"$copy/$file"
done
quiet git -C "$copy" init -q
quiet git -C "$copy" add -A
quiet git -C "$copy" -c user.name=avx2check -c user.email=avx2check@example.invalid commit -q -m sources
(cd "$copy" && eval "$command") || fail "$doc's git archive command did not succeed"

archive=$copy/avx2check-$version.tar.gz
tar -tzf "$archive" >"$tmp/list" || fail "avx2check-$version.tar.gz is not a .tar.gz"
echo "avx2check-$version.tar.gz holds:"
sed 's/^/  /' "$tmp/list"
grep -v "^avx2check-$version/" "$tmp/list" >"$tmp/outside" && fail_later "entries outside avx2check-$version/: $(cat "$tmp/outside")"
grep -E "^avx2check-$version/(build|\.git)/" "$tmp/list" >"$tmp/leaked" &&
  fail_later "build trees or repository data in the archive: $(cat "$tmp/leaked")"
for entry in LICENSE README.md CMakeLists.txt CMakePresets.json app/main.cpp; do
  grep -qx "avx2check-$version/$entry" "$tmp/list" || fail_later "$entry is missing from the archive"
done

# The tool builds from what the archive holds.
mkdir "$tmp/unpacked"
tar -xzf "$archive" -C "$tmp/unpacked"
sh "$(dirname "$0")/../lib/build_tool.sh" "$tmp/unpacked/avx2check-$version" "$tmp/unpacked-build" "$@" ||
  fail_later "the tool does not build from the source archive"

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
