# shellcheck shell=sh
# Sourced after common.sh by the scripts that check a manual page.
: "${tmp:?source common.sh before page_form.sh}"
#
# check_page_form PAGE VERSION: groff and mandoc render PAGE without a single
# warning, it has the sections a manual page has, and its title line's
# source names this version ("avx2check VERSION"). Each fault is a
# fail_later.
check_page_form() {
  groff -man -ww -z "$1" >"$tmp/groff" 2>&1 || fail_later "groff cannot render $1"
  mandoc -Tlint -Wwarning "$1" >>"$tmp/groff" 2>&1
  if [ -s "$tmp/groff" ]; then
    cat "$tmp/groff" >&2
    fail_later "groff or mandoc warns about $1"
  fi

  sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$1" | tr '\n' ',')
  echo "sections: $sections"
  [ "$sections" = "NAME,SYNOPSIS,DESCRIPTION,OUTPUT,EXIT STATUS,EXAMPLES,SEE ALSO," ] ||
    fail_later "the sections are not NAME, SYNOPSIS, DESCRIPTION, OUTPUT, EXIT STATUS, EXAMPLES, SEE ALSO"

  # .TH TITLE SECTION DATE SOURCE MANUAL: the source names this version.
  source=$(awk '$1 == ".TH" { print; exit }' "$1" | sed -n 's/^\.TH [^ ]* [^ ]* [^ ]* "\([^"]*\)".*/\1/p')
  echo "title line's source: $source"
  [ "$source" = "avx2check $2" ] || fail_later "the .TH line names \"$source\", not \"avx2check $2\""
}
