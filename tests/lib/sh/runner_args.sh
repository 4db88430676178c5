# shellcheck shell=sh
# Sourced by the scripts that take "ARGUMENT... [-- RUNNER...]": leaves the
# arguments before "--" in "$@", and defines run, which runs its arguments
# under RUNNER... (Wine for a Windows build). Each word of the runner comes as
# an argument of its own, so it may hold spaces.
runner=
after_dashes=no
for arg do
  shift
  if [ "$after_dashes" = yes ]; then
    runner="$runner '$(printf '%s' "$arg" | sed "s/'/'\\\\''/g")'"
  elif [ "$arg" = -- ]; then
    after_dashes=yes
  else
    set -- "$@" "$arg"
  fi
done
run() {
  eval "$runner" '"$@"'
}
