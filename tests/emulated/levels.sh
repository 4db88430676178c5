#!/bin/sh
# The x86-64 level against the others' rules, on processors emulated by
# qemu-x86_64 -cpu MODEL, one row a model:
# - avx2check-explain's level is LEVEL, and glibc's loader, run on the same
#   processor, reads the same: the highest level "ld.so --help" marks
#   "supported" (it lists x86-64-v2 and above; a model with none of them is
#   below x86-64-v2 for it, as x86-64 and null are for us);
# - avx2_compatible is VERDICT, and it agrees with the level (true exactly
#   at x86-64-v3 and above) on every model but those that take CMPXCHG16B
#   (-cx16) or LAHF/SAHF (-lahf-lm) away, where the two must differ: the
#   psABI's level needs them, the AVX2 code avx2check answers for does not.
#
#   levels.sh EXPLAIN MODEL:LEVEL:VERDICT...
#
# Exit status: 0 pass, 1 fail, 77 skipped (qemu-user, python3 or glibc's
# loader is not here).
set -u
explain=$1
shift
helpers='qemu_model'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"
loader=/lib64/ld-linux-x86-64.so.2
require_tools python3:python3 "$loader:libc6"

# The loader's reading at its own resolution: v2, v3 and v4, or below v2.
coarse() {
  case $1 in
    x86-64-v2 | x86-64-v3 | x86-64-v4) echo "$1" ;;
    *) echo "below x86-64-v2" ;;
  esac
}

printf '%-24s %-15s %-10s %-16s %s\n' model avx2_compatible level "ld.so --help" "avx2_compatible and level" >"$tmp/table"
rows=0
for row in "$@"; do
  model=${row%%:*}
  rest=${row#*:}
  expected_level=${rest%%:*}
  expected_verdict=${rest#*:}
  on_model "$model" "$explain" >"$tmp/line" 2>"$tmp/err" </dev/null || fail_later "avx2check-explain failed on $model"
  [ -s "$tmp/err" ] && fail_later "avx2check-explain wrote to standard error on $model: $(cat "$tmp/err")"
  python3 -c '
import json, sys
d = json.loads(open(sys.argv[1], "rb").read().decode("ascii"))
print({True: "true", False: "false"}.get(d["avx2_compatible"], "neither"))
print("null" if d["level"] is None else d["level"])
' "$tmp/line" >"$tmp/fields" || fail "avx2check-explain's line on $model is not JSON with a level: $(cat "$tmp/line")"
  {
    read -r verdict
    read -r level
  } <"$tmp/fields"
  on_model "$model" "$loader" --help >"$tmp/help" 2>/dev/null
  grep -q 'x86-64-v2' "$tmp/help" || fail "the loader lists no x86-64-v2 on $model: not the --help this test reads"
  loader_level=$(sed -n 's/^ *\(x86-64-v[234]\) (supported.*/\1/p' "$tmp/help" | head -n 1)
  [ -n "$loader_level" ] || loader_level="below x86-64-v2"

  case $level in
    x86-64-v3 | x86-64-v4) level_says=true ;;
    *) level_says=false ;;
  esac
  case $model in
    *-cx16* | *-lahf-lm*) relation=differ ;;
    *) relation=agree ;;
  esac
  if [ "$verdict" = "$level_says" ]; then
    seen=agree
  else
    seen=differ
  fi
  printf '%-24s %-15s %-10s %-16s %s\n' "$model" "$verdict" "$level" "$loader_level" "$seen" >>"$tmp/table"
  rows=$((rows + 1))

  [ "$verdict" = "$expected_verdict" ] || fail_later "avx2_compatible is $verdict on $model, not $expected_verdict"
  [ "$level" = "$expected_level" ] || fail_later "level is $level on $model, not $expected_level"
  [ "$(coarse "$level")" = "$loader_level" ] ||
    fail_later "level is $level on $model, but glibc's loader reads $loader_level"
  [ "$seen" = "$relation" ] ||
    fail_later "avx2_compatible and level $seen on $model, where they must $relation"
done
cat "$tmp/table"
[ "$rows" -gt 0 ] || fail "no models given"
grep -q ' differ$' "$tmp/table" || fail_later "no model where avx2_compatible and level differ"
exit $status
