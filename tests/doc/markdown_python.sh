# shellcheck shell=sh
# Sourced by the document tests after common.sh: $python, a python3 that
# has markdown_it, with which tests/doc/documents.py reads the documents.
python=
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import markdown_it' 2>/dev/null; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || skip "no python3 with markdown_it to read the documents (Debian: python3-markdown-it)"
