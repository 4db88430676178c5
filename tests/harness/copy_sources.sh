#!/bin/sh
# Shows that copy_sources (tests/lib/sh/common.sh), which gives the package,
# Debian and document tests their copies of the sources, copies the sources
# as their commit has them and never a build tree: a fixture of sources, as
# a git checkout and as a plain folder, with files committed and not, an
# ignored build/, builds in out/, b/ and build-gcc/release/ that no
# .gitignore names, each a folder holding a CMakeCache.txt, and a release
# unpacked for checking in release/ (a second RPM spec file, a prebuilt exe).
# From the checkout the copy must hold exactly the tracked files, an edit
# not yet committed included; from the folder, the sources but the build
# trees.
#
#   copy_sources.sh
set -u
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
require_tools git:git tar:tar

# A checkout with no build tree at all: its tracked files, as edited.
plain=$tmp/plain
mkdir -p "$plain" && echo main >"$plain/main.cpp" && echo new >"$plain/new.cpp" || fail "cannot make $plain"
quiet git -C "$plain" init -q
quiet git -C "$plain" add main.cpp
quiet git -C "$plain" -c user.name=avx2check -c user.email=avx2check@example.invalid commit -q -m sources
echo edited >"$plain/main.cpp"
copy_sources "$plain" "$tmp/copy-plain"
if [ "$(cd "$tmp/copy-plain" && find . -type f | sort | tr '\n' ' ')" = "./main.cpp " ] &&
  [ "$(cat "$tmp/copy-plain/main.cpp")" = edited ]; then
  echo "a checkout with no build tree: the copy holds its tracked file, as edited, and not the untracked one"
else
  fail_later "a checkout with no build tree: the copy holds $(cd "$tmp/copy-plain" && find . -type f | tr '\n' ' ')" \
    "(main.cpp: $(cat "$tmp/copy-plain/main.cpp" 2>/dev/null))"
fi

src=$tmp/sources
mkdir -p "$src/app" "$src/build/default" "$src/out" "$src/b/CMakeFiles" "$src/build-gcc/release" \
  "$src/release/avx2check-unpacked/bin" ||
  fail "cannot make $src"
for file in CMakeLists.txt app/main.cpp build/default/CMakeCache.txt out/CMakeCache.txt out/avx2check \
  b/CMakeCache.txt b/CMakeFiles/rules.make build-gcc/notes.txt build-gcc/release/CMakeCache.txt \
  app/new.cpp app/CMakeCache.txt.example release/avx2check-unpacked/avx2check.spec release/avx2check-unpacked/bin/a.exe; do
  echo "$file" >"$src/$file" || fail "cannot write $src/$file"
done
echo /build/ >"$src/.gitignore"
quiet git -C "$src" init -q
quiet git -C "$src" add .gitignore CMakeLists.txt app/main.cpp
quiet git -C "$src" -c user.name=avx2check -c user.email=avx2check@example.invalid commit -q -m sources

# What a copy holds: from the checkout, the committed files alone; from the
# folder, every file outside the build trees (build-gcc/ itself is none: its
# release/ is).
printf '%s\n' ./.gitignore ./CMakeLists.txt ./app/main.cpp >"$tmp/expected-checkout"
cat >"$tmp/expected-folder" <<'EOF_EXPECTED'
./.gitignore
./CMakeLists.txt
./app/CMakeCache.txt.example
./app/main.cpp
./app/new.cpp
./build-gcc/notes.txt
./release/avx2check-unpacked/avx2check.spec
./release/avx2check-unpacked/bin/a.exe
EOF_EXPECTED
for kind in checkout folder; do
  [ "$kind" = folder ] && rm -rf "$src/.git"
  copy_sources "$src" "$tmp/copy-$kind"
  (cd "$tmp/copy-$kind" && find . -type f | sort) >"$tmp/got-$kind"
  if cmp -s "$tmp/got-$kind" "$tmp/expected-$kind"; then
    echo "$kind: the copy holds the sources and nothing else"
  else
    fail_later "$kind: copy_sources copied (+) or left out (-) these files:"
    diff "$tmp/expected-$kind" "$tmp/got-$kind" | sed -n 's/^>/+/p; s/^</-/p' >&2
  fi
done
exit $status
