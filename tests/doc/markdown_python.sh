# shellcheck shell=sh
# Sourced by the document tests after common.sh: $python, a python3 that
# has markdown_it, with which tests/doc/documents.py reads the documents.
# shellcheck disable=SC2034 # python: for the scripts that source this
python=$(python_with markdown_it) || skip "no python3 with markdown_it to read the documents (Debian: python3-markdown-it)"
