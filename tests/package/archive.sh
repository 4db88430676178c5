#!/bin/sh
# Makes the release archive with CPack into scratch folders, twice, a second
# apart, and checks it: its name, its SHA-256 file, the listed entries, the
# very bytes of the executable the suite built and tested, and that every
# relative link in its READMEs and their documents resolves in it, in both
# archives, that its README names no recipe in examples/ as if the archive
# held it, and RELEASE names the commit, the release's date
# (CMakeLists.txt's AVX2CHECK_RELEASE_DATE) and the build's time.
#
# A build configured to sign makes a signed release, and this checks it as
# such: with authenticode, the archive's exe with its signature removed is
# the tested one; with openpgp, <archive>.asc lies beside the archive, and
# gpg (the build's GNUPGHOME) finds it good.
#
#   archive.sh SOURCE_DIR BUILD_DIR TOOL ARCHIVE_NAME SIGNING LIBRARY_MD BUILD_TYPE SYSTEM DOCUMENT...
#       (SIGNING: what the build signs, words of "authenticode openpgp", or
#       "none"; the rest what tests/lib/bin/installed_files.py reads
#       doc/library.md's list of what an install puts under its prefix
#       with: the archive holds those, README.md, LICENSE, RELEASE and the
#       DOCUMENTs at its top, and the first is the tool)
set -eu
src=$1
build=$2
tool=$3
name=$4
signing=$5
shift 5
helpers='markdown links'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

"$markdown_python" -B "$(dirname "$0")/../lib/bin/installed_files.py" "$@" >"$tmp/installed" ||
  fail "cannot read the files an install puts under its prefix from $1"
shift 3
{ cat "$tmp/installed" && printf '%s\n' README.md LICENSE RELEASE "$@"; } >"$tmp/entries"
tool_entry=$(head -n 1 "$tmp/installed")

# The commit RELEASE must name: the one git archive wrote into sources
# unpacked from a source archive, or the checkout's own.
commit=$(sed -n '/^# part: commit-placeholders$/,/^$/ s/^set(avx2check_commit "\([0-9a-f]\{40\}\)")$/\1/p' \
  "$src/cmake/release/time.cmake")
[ -n "$commit" ] || commit=$(git -C "$src" rev-parse --verify -q HEAD 2>/dev/null) ||
  commit='none (sources without a commit, SOURCE_DATE_EPOCH set)'
# The release's date RELEASE must name: the one the version bump set in
# CMakeLists.txt, whatever day the commit was made.
date=$(sed -n 's/^set(AVX2CHECK_RELEASE_DATE \([0-9-]*\))$/\1/p' "$src/CMakeLists.txt")
[ -n "$date" ] || fail "CMakeLists.txt sets no AVX2CHECK_RELEASE_DATE"

for run in 1 2; do
  # A PE header's time stamp counts seconds: a tool written again while
  # packing would differ between the two runs.
  [ "$run" = 1 ] || sleep 1
  out=$tmp/run$run
  cpack --config "$build/CPackConfig.cmake" -B "$out" >"$tmp/log" 2>&1 || {
    cat "$tmp/log" >&2
    fail "cpack did not make the archive"
  }
  made=$(cd "$out" && find . -maxdepth 1 -type f ! -name '*.sha256' ! -name '*.asc' | sed 's|^\./||')
  echo "archive $run: ${made:-none}"
  [ "$made" = "$name" ] || fail "cpack did not make $name alone"
  archive=$out/$name
  # Beside the archive, a SHA-256 file naming it, which sha256sum -c accepts.
  [ -f "$archive.sha256" ] && [ "$(wc -l <"$archive.sha256")" -eq 1 ] &&
    [ "$(awk '{ print $2 }' "$archive.sha256")" = "$name" ] ||
    fail "no one-line $name.sha256 naming $name beside it"
  (cd "$out" && sha256sum -c "$name.sha256") || fail "$name does not match its $name.sha256"
  case " $signing " in
    *" openpgp "*)
      [ -f "$archive.asc" ] || fail "the build signs with OpenPGP, and there is no $name.asc beside $name"
      gpg --batch --verify "$archive.asc" "$archive" >"$tmp/gpg" 2>&1 || {
        cat "$tmp/gpg" >&2
        fail "$name.asc is not a good signature of $name"
      } ;;
    *) [ ! -e "$archive.asc" ] || fail "the build does not sign, and there is a $name.asc beside $name" ;;
  esac
  (cd "$out" && cmake -E tar tf "$archive") >"$out/list"
  [ "$run" = 2 ] || cat "$out/list"
  top=$(basename "$archive" | sed 's/\.zip$//; s/\.tar\.gz$//')
  while read -r entry; do
    grep -qx "$top/$entry" "$out/list" || fail "$entry is missing from the archive"
  done <"$tmp/entries"
  mkdir "$out/unpacked"
  (cd "$out/unpacked" && cmake -E tar xf "$archive")
  [ "$run" = 2 ] || echo "links in the archive's READMEs and their documents:"
  for readme in "$out/unpacked/$top/README.md" "$out/unpacked/$top/share/doc/avx2check/README.md"; do
    echo "${readme#"$out/unpacked/"}" >"$tmp/links"
    check_links "$readme" >>"$tmp/links"
    for document in "$(dirname "$readme")"/doc/*.md; do
      check_links "$document" may-have-none >>"$tmp/links"
    done
    [ "$run" = 2 ] || cat "$tmp/links"
  done
  # The README that ships speaks of what ships: not of the suite, nor of
  # building from sources the archive does not hold.
  if grep -n -e 'tests/run_suite.sh' -e 'cmake -S \. -B build' -e '<!-- ' "$out/unpacked/$top/README.md" >"$tmp/sources"; then
    cat "$tmp/sources" >&2
    fail "the archive's README.md speaks of the sources (README.md's \"sources only\" parts are shipped)"
  fi
  # Where it names the recipes, examples/, that the archive does not hold,
  # its first paragraph that names them says where they are: the source
  # archive.
  if ! grep -q "^$top/examples/" "$out/list" &&
    awk 'BEGIN { RS = "" } /examples\// { print; exit }' "$out/unpacked/$top/README.md" >"$tmp/examples" &&
    [ -s "$tmp/examples" ] && ! tr '\n' ' ' <"$tmp/examples" | grep -q 'source archive `avx2check-<version>\.tar\.gz`'; then
    cat "$tmp/examples" >&2
    fail "the archive's README.md speaks of examples/, which the archive does not hold, before it says where they are"
  fi
  grep -qx "commit $commit" "$out/unpacked/$top/RELEASE" && grep -qx "date $date" "$out/unpacked/$top/RELEASE" &&
    grep -Eqx "time [0-9]+ \([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z\), the build's time: (the commit's time|SOURCE_DATE_EPOCH)" \
      "$out/unpacked/$top/RELEASE" ||
    fail "the archive's RELEASE does not name the commit ${commit%% *}, the release's date $date and the build's" \
      "time and its origin: $(cat "$out/unpacked/$top/RELEASE")"
  shipped=$out/unpacked/$top/$tool_entry
  case " $signing " in
    *" authenticode "*)
      # the signature is all that signing adds
      osslsigncode remove-signature -in "$shipped" -out "$tmp/unsigned.exe" >"$tmp/log" 2>&1 || {
        cat "$tmp/log" >&2
        fail "the build signs with Authenticode, and the archive's $tool_entry has no signature to remove"
      }
      shipped=$tmp/unsigned.exe ;;
  esac
  sha256sum "$tool" "$shipped"
  cmp "$tool" "$shipped" || fail "the archive's $tool_entry is not the executable that was built and tested"
  rm -f "$tmp/unsigned.exe"
done

# No other install of this build ran meanwhile (the tests that install take
# turns): its install manifest lists the files CPack installed alone.
awk -v prefix="$tmp/" 'index($0, prefix) != 1 { other = 1 } END { exit other }' "$build/install_manifest.txt" ||
  fail "another install of $build ran meanwhile: its install_manifest.txt lists files outside $tmp"
