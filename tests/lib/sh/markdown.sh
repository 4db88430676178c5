# shellcheck shell=sh
# Sourced by the test scripts, after common.sh: markdown VERB FILE ARGS...
# reads a Markdown document, or a part of another file by its name, with
# tests/lib/bin/markdown.py, the suite's one reader of them (its header
# names the verbs, part, line, fence, table, links and anchors, and how a
# part is marked), run by a python3 that has markdown_it. Sourcing this
# skips the test where there is none; $markdown_python is that python3.
require_tools 'python3 with markdown_it:python3-markdown-it'
# shellcheck disable=SC2154 # found_tool: set by require_tools (common.sh)
markdown_python=$found_tool
markdown_reader=$(cd "${lib_dir:-$(dirname "$0")/../lib}/bin" 2>/dev/null && pwd)/markdown.py
[ -f "$markdown_reader" ] || fail "no $markdown_reader beside the sourcing test's folder"

markdown() {
  "$markdown_python" -B "$markdown_reader" "$@"
}
