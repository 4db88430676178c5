# shellcheck shell=sh
# Sourced by the document tests after common.sh: $python, a python3 that
# has markdown_it, with which tests/doc/documents.py reads the documents.
require_tools 'python3 with markdown_it:python3-markdown-it'
# shellcheck disable=SC2034,SC2154 # python: for the scripts that source this; found_tool: common.sh's
python=$found_tool
