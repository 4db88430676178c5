# shellcheck shell=sh
# shellcheck source-path=SCRIPTDIR/../lib/sh source-path=SCRIPTDIR/../tests/lib/sh
# The one start of a test script (and of a benchmark's): the script takes
# its own arguments, names the helpers it needs, and sources this file,
# which gives it common.sh (the scratch folder $tmp, fail, skip,
# require_tools, table_rows, ...) and then each helper named:
#
#   set -u
#   src=$1 tool=$2
#   shift 2
#   helpers='runner verdict stand_in'
#   # shellcheck source=SCRIPTDIR/../lib/sh/prelude.sh
#   . "$(dirname "$0")/../lib/sh/prelude.sh"
#
# (bench/'s scripts source ../tests/lib/sh/prelude.sh). The script names
# its arguments itself, before this file, where shellcheck sees them
# assigned and where a missing one stops it under set -u; what follows
# them is the prelude's when the script asks for runner. The helpers are
# sourced in the order below, each after what it needs, whatever the order
# they are named in:
#   runner            the rest of the arguments, "[ARGUMENT...] [-- RUNNER...]":
#                     leaves those before "--" in "$@", and run COMMAND...
#                     runs COMMAND under RUNNER... (runner_args.sh)
#   markdown          the Markdown reader, markdown VERB FILE... (markdown.sh)
#   links             check_links FILE.md (links.sh; needs markdown)
#   documented_files  a package's files against a document's list
#                     (documented_files.sh; needs markdown)
#   verdict           the tool's line read and checked, read_verdict and
#                     check_line (verdict.sh)
#   stand_in          the catalogue of stand-ins for the tool and of the
#                     builds of myapp (stand_in.sh)
#   qemu_model        a program on a processor qemu-user emulates
#                     (qemu_model.sh)
#   ansible           Ansible on fleets simulated here (ansible.sh)
#   private_root      a root of the test's own (private_root.sh)
#   vex_lines         VEX instructions in code (vex_lines.sh; set $objdump
#                     first)
# A name not listed fails the test. A folder's own helpers (in its lib/)
# are sourced by the script after this file. $lib_dir is tests/lib.
: "${helpers=}"
for lib_dir in "$(dirname "$0")/../lib" "$(dirname "$0")/../tests/lib"; do
  [ -f "$lib_dir/sh/prelude.sh" ] && break
done
[ -f "$lib_dir/sh/prelude.sh" ] || {
  echo "FAIL: no tests/lib beside $0" >&2
  exit 1
}
# shellcheck source=common.sh
. "$lib_dir/sh/common.sh"
lib_dir=$(cd "$lib_dir" && pwd) || fail "cannot enter $lib_dir"
for _helper in $helpers; do
  case $_helper in
    runner | markdown | links | documented_files | verdict | stand_in | qemu_model | ansible | private_root | vex_lines) ;;
    *) fail "no helper \"$_helper\" in tests/lib/sh/prelude.sh" ;;
  esac
done
_wants() {
  case " $helpers " in
    *" $1 "*) return 0 ;;
  esac
  return 1
}
if _wants runner; then
  # shellcheck source=runner_args.sh
  . "$lib_dir/sh/runner_args.sh"
fi
if _wants markdown || _wants links || _wants documented_files; then
  # shellcheck source=markdown.sh
  . "$lib_dir/sh/markdown.sh"
fi
if _wants links; then
  # shellcheck source=links.sh
  . "$lib_dir/sh/links.sh"
fi
if _wants documented_files; then
  # shellcheck source=documented_files.sh
  . "$lib_dir/sh/documented_files.sh"
fi
if _wants verdict; then
  # shellcheck source=verdict.sh
  . "$lib_dir/sh/verdict.sh"
fi
if _wants stand_in; then
  # shellcheck source=stand_in.sh
  . "$lib_dir/sh/stand_in.sh"
fi
if _wants qemu_model; then
  # shellcheck source=qemu_model.sh
  . "$lib_dir/sh/qemu_model.sh"
fi
if _wants ansible; then
  # shellcheck source=ansible.sh
  . "$lib_dir/sh/ansible.sh"
fi
if _wants private_root; then
  # shellcheck source=private_root.sh
  . "$lib_dir/sh/private_root.sh"
fi
if _wants vex_lines; then
  # shellcheck source=vex_lines.sh
  . "$lib_dir/sh/vex_lines.sh"
fi
unset _helper
