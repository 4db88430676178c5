#!/bin/sh
# Applies examples/puppet/myapp, as its users apply it, to hosts simulated on
# this machine: for each host, puppet apply with its own copy of the module
# (--modulepath), its own Puppet folders (--confdir, --vardir, --codedir and
# the rest), its own myapp dest, in a folder that is not there yet, and its
# own stand-in for the tool dropped into the copy's myapp/facts.d/avx2check:
# the built tool, the built tool under qemu-x86_64 -cpu MODEL
# (lib/sh/qemu_model.sh), or a broken tool (a behaviour of
# lib/sh/stand_in.sh's catalogue). Checks for each host that --noop on the
# fresh host writes nothing, that the first run installs the build the fact
# says, byte for byte, with its folders, and copies no fact into Puppet's own
# folder of external facts (puppet apply reads the module's facts.d where it
# is), and that a second run changes nothing. The hosts run side by side, each under umask 077, as
# an agent's may be. Then the README's Puppet
# line, as written, in a private root (lib/sh/private_root.sh): the build the
# tool picks must land in /usr/local/bin/myapp there, and nothing of the tool
# (no synced fact, no kept answer) be left in Puppet's own folders.
#
#   puppet.sh MODE MODULES README TOOL
#
# MODE: "full", every check above (the build that runs the suite's tests once
# a run), or "tool": only each host's first run and the build it installs,
# which show that this build's tool works as the fact on each emulated host;
# the module's own logic is the same in every build.
# MODULES: examples/puppet, the folder holding the module myapp.
# Exit status: 0 pass, 1 fail, 77 skipped (Puppet, qemu-user, unshare or root
# is not here).
set -u
mode=$1 modules=$2 readme=$3 tool=$4
helpers='verdict private_root stand_in qemu_model markdown'
# shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
. "$(dirname "$0")/../lib/sh/prelude.sh"

case $mode in
  full | tool) ;;
  *) fail "MODE is full or tool, not $mode" ;;
esac
require_tools puppet:puppet
require_private_root
line=$(markdown fence "$readme" puppet-fact sh) || exit 1

"$tool" >"$tmp/answer" 2>"$tmp/err"
expected_pick "$tmp/answer" $? "$tmp/err"

# The module's metadata.json, as Puppet reads it: the fields the Forge
# requires, a name AUTHOR-myapp whose module is the folder's, and a package
# of the module (AUTHOR-myapp-VERSION.tar.gz, as the Forge serves one) that
# puppet module install takes, offline, as that module at that version.
if [ "$mode" = full ]; then
  if ! python3 - "$modules/myapp/metadata.json" >"$tmp/metadata" 2>&1 <<'PYTHON'
import json, re, sys
try:
    metadata = json.load(open(sys.argv[1]))
except ValueError as error:
    sys.exit("metadata.json is not JSON: {}".format(error))
lacks = [key for key in ("name", "version", "author", "license", "summary", "source", "dependencies")
         if key not in metadata]
if lacks:
    sys.exit("metadata.json lacks {}".format(", ".join(lacks)))
if not re.fullmatch(r"[A-Za-z0-9]+-myapp", str(metadata["name"])):
    sys.exit("metadata.json names the module {!r}, not AUTHOR-myapp".format(metadata["name"]))
print(metadata["name"], metadata["version"])
PYTHON
  then
    fail_later "$(cat "$tmp/metadata")"
  elif read -r metadata_name metadata_version <"$tmp/metadata" && [ -n "$metadata_version" ]; then
    package=$tmp/package/$metadata_name-$metadata_version
    mkdir -p "$package" && cp -R "$modules/myapp/." "$package/" &&
      tar -C "$tmp/package" -czf "$package.tar.gz" "$metadata_name-$metadata_version" || fail "cannot pack $package"
    puppet module install --ignore-dependencies --target-dir "$tmp/installed" --confdir "$tmp/metadata-puppet/confdir" \
      --vardir "$tmp/metadata-puppet/vardir" --codedir "$tmp/metadata-puppet/codedir" "$package.tar.gz" \
      >"$tmp/install.out" 2>&1
    if [ -f "$tmp/installed/myapp/manifests/init.pp" ] && grep -q "$metadata_name (.*v$metadata_version" "$tmp/install.out"; then
      echo "metadata.json: puppet module install takes $metadata_name $metadata_version as the module myapp"
    else
      cat "$tmp/install.out" >&2
      fail_later "puppet module install did not take the module packed with its metadata.json"
    fi
  else
    fail_later "metadata.json gives no name and version: $(cat "$tmp/metadata")"
  fi
fi
cp "$tool" "$tmp/tool" || fail "cannot copy $tool"
mkdir "$tmp/builds" || fail "cannot make $tmp/builds"
myapp_builds "$tmp/builds"

# One row a host. "fact": what the copy's facts.d/avx2check is: "itself" the
# built tool, qemu:MODEL the built tool on that emulated processor, and
# anything else a stand-in, that behaviour of lib/sh/stand_in.sh's
# catalogue. "builds": the module's own files/ (the default), or a folder on
# the host given as builds. "gets": the build.
rows='
# host          fact           builds   gets
  this_machine  itself         module   by_the_tool
  haswell       qemu:Haswell   folder   v3
  nehalem       qemu:Nehalem   module   baseline
  fails         fails          folder   baseline
  junk          junk           module   baseline
  nothing       nothing        folder   baseline
  string_true   string_true    module   baseline
'
table_rows "$rows" "$tmp/rows"

# Puppet here cannot read /proc/1/environ, says so on every run and exits 0
# all the same: that line is left out, by its exact text, and any other error
# fails the run.
environ_error='Error: Facter: Permission denied @ rb_sysopen - /proc/1/environ'

# apply ROW MANIFEST OPTIONS...: puppet apply of the manifest for the host in
# folder ROW; its exit status (--detailed-exitcodes: 0 nothing changed, 2
# changes, 4 or 6 failures) in $applied, its output in ROW/run.log.
apply() {
  row=$1 manifest=$2
  shift 2
  puppet apply --detailed-exitcodes --color=false --modulepath "$row/modules" \
    --confdir "$row/puppet/conf" --vardir "$row/puppet/var" --codedir "$row/puppet/code" \
    --logdir "$row/puppet/log" --rundir "$row/puppet/run" --publicdir "$row/puppet/public" \
    --ssldir "$row/puppet/ssl" "$@" -e "$manifest" >"$row/out" 2>&1
  applied=$?
  grep -vxF "$environ_error" "$row/out" >"$row/run.log"
  if grep -q '^Error: ' "$row/run.log"; then
    cat "$row/run.log"
    echo "FAIL: $(basename "$row"): puppet apply $* reported errors"
    applied=error
  fi
}

listing() {  # every file and folder under $1, with its mode, size and times
  find "$1" -exec stat -c '%n %A %s %Y' {} + | sort
}

# host HOST FACT BUILDS GETS: the three runs on one host, in folder
# $tmp/HOST; each failure printed as a FAIL: line.
host() {
  # An agent's umask may be strict: what the module makes must not follow it.
  umask 077
  row=$tmp/$1
  mkdir -p "$row/host" "$row/modules" || fail "cannot make $row"
  cp -R "$modules/." "$row/modules" || fail "cannot copy $modules"
  facts=$row/modules/myapp/facts.d
  mkdir -p "$facts"
  case $2 in
    itself) cp "$tool" "$facts/avx2check" && chmod 0755 "$facts/avx2check" ;;
    qemu:*) model_wrapper "$facts/avx2check" "${2#qemu:}" "$tmp/tool" ;;
    *) stand_in "$facts/avx2check" "$2" ;;
  esac
  dest=$row/host/opt/myapp/bin/myapp
  manifest="class { 'myapp': dest => '$dest' }"
  if [ "$3" = module ]; then
    mkdir -p "$row/modules/myapp/files"
    cp "$tmp/builds/"* "$row/modules/myapp/files/"
  else
    manifest="class { 'myapp': dest => '$dest', builds => '$tmp/builds' }"
  fi
  case $4 in
    v3) build=myapp-x86-64-v3 ;;
    *) build=myapp-x86-64 ;;
  esac

  if [ "$mode" = full ]; then
    listing "$row/host" >"$row/before"
    apply "$row" "$manifest" --noop
    listing "$row/host" >"$row/after"
    [ "$applied" = 0 ] || echo "FAIL: $1: puppet apply --noop exited with $applied"
    cmp -s "$row/before" "$row/after" || echo "FAIL: $1: puppet apply --noop wrote to the host"
  fi

  apply "$row" "$manifest"
  modes=$(for folder in opt opt/myapp opt/myapp/bin; do stat -c %a "$row/host/$folder"; done | sort -u)
  if [ "$applied" != 2 ]; then
    cat "$row/run.log"
    echo "FAIL: $1: the first puppet apply exited with $applied, not 2 (changes made)"
  elif ! cmp -s "$dest" "$tmp/builds/$build"; then
    cat "$row/run.log"
    echo "FAIL: $1: dest does not hold $build, byte for byte"
  elif [ "$(stat -c %a "$dest")" != 755 ]; then
    echo "FAIL: $1: dest has mode $(stat -c %a "$dest"), not 755"
  elif [ "$modes" != 755 ]; then
    echo "FAIL: $1: the folders made for dest have modes $(echo "$modes" | tr '\n' ' ')not 755"
  elif [ -n "$(ls -A "$row/puppet/var/facts.d" 2>/dev/null)" ]; then
    echo "FAIL: $1: puppet apply copied facts into $row/puppet/var/facts.d"
  else
    echo "$1: $build, as it must"
  fi
  [ "$mode" = tool ] && return

  listing "$row/host" >"$row/before"
  apply "$row" "$manifest"
  listing "$row/host" >"$row/after"
  [ "$applied" = 0 ] || echo "FAIL: $1: the second puppet apply exited with $applied, not 0 (nothing changed)"
  cmp -s "$row/before" "$row/after" || echo "FAIL: $1: the second puppet apply wrote to the host"
}

while read -r name fact builds gets; do
  [ "$gets" = by_the_tool ] && gets=$by_the_tool
  host "$name" "$fact" "$builds" "$gets" >"$tmp/$name.report" 2>&1 &
done <"$tmp/rows"
wait
while read -r name fact builds gets; do
  cat "$tmp/$name.report"
  grep -q '^FAIL: ' "$tmp/$name.report" && status=1
done <"$tmp/rows"
[ "$mode" = tool ] && exit $status

# The README's line, in a folder holding a copy of the module with the two
# builds in myapp/files/, and the tool. Puppet's own folders are the
# defaults, in the private root too.
echo "--- the README's line: $line"
readme_dir=$tmp/readme
mkdir -p "$readme_dir/myapp/files" && cp -R "$modules/myapp/." "$readme_dir/myapp/" &&
  cp "$tmp/builds/"* "$readme_dir/myapp/files/" && cp "$tool" "$readme_dir/avx2check" ||
  fail "cannot make $readme_dir"
build=myapp-x86-64
[ "$by_the_tool" = v3 ] && build=myapp-x86-64-v3
# Nothing of the tool stays on the node beside the module: no synced fact,
# no fact or answer kept in Puppet's own folders (a line "left: FILE").
in_private_root "$readme_dir" 'rm -f /usr/local/bin/myapp' "$line" \
  "cmp /usr/local/bin/myapp '$tmp/builds/$build' 2>&1 && stat -c %a /usr/local/bin/myapp
   grep -rl -e avx2 /etc/puppet /var/cache/puppet /var/lib/puppet /var/log/puppet /run/puppet 2>/dev/null |
     sed 's/^/left: /'" >"$readme_dir/check"
grep -vxF "$environ_error" "$readme_dir/err" >"$readme_dir/errors"
if [ ! -f "$readme_dir/status" ]; then
  cat "$readme_dir/err" >&2
  fail "cannot make a private root"
elif [ "$(cat "$readme_dir/status")" != 0 ] || grep -q '^Error: ' "$readme_dir/errors"; then
  cat "$readme_dir/out" "$readme_dir/errors" >&2
  fail_later "the README's line exited with $(cat "$readme_dir/status"), or reported errors"
elif grep -q '^left: ' "$readme_dir/check"; then
  fail_later "the README's line left the tool's answer on the node, outside the module: $(grep '^left: ' "$readme_dir/check")"
elif [ "$(cat "$readme_dir/check")" != 755 ]; then
  fail_later "the README's line did not install $build as /usr/local/bin/myapp, mode 755: $(cat "$readme_dir/check")"
else
  echo "the README's line installed $build as /usr/local/bin/myapp"
fi
exit $status
