# shellcheck shell=sh
# Sourced after common.sh by the scripts that check a manual page.
: "${tmp:?source common.sh before page_form.sh}"
#
# check_page_form PAGE VERSION: groff and mandoc render PAGE without a single
# warning, and with no backslash before a quote or another backslash (an
# escape written twice, as for a C string, shows its backslashes), it has
# the sections a manual page has, and its title line's source names this
# version ("avx2check VERSION"). Each fault is a fail_later.
check_page_form() {
  groff -man -ww -z "$1" >"$tmp/groff" 2>&1 || fail_later "groff cannot render $1"
  mandoc -Tlint -Wwarning "$1" >>"$tmp/groff" 2>&1
  if [ -s "$tmp/groff" ]; then
    cat "$tmp/groff" >&2
    fail_later "groff or mandoc warns about $1"
  fi
  # groff without overstriking; mandoc's bold and underlining taken out.
  for renderer in groff mandoc; do
    case $renderer in
      groff) groff -man -Tascii -rLL=10000n -P-cbou "$1" ;;
      mandoc) mandoc -Tascii "$1" | sed 's/.\x08//g' ;;
    esac 2>/dev/null | grep -n '\\["\\]' >"$tmp/escapes"
    if [ -s "$tmp/escapes" ]; then
      cat "$tmp/escapes" >&2
      fail_later "$renderer renders $1 with an escape's backslash showing, before a quote or a backslash"
    fi
  done

  sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$1" | tr '\n' ',')
  echo "sections: $sections"
  [ "$sections" = "NAME,SYNOPSIS,DESCRIPTION,OUTPUT,EXIT STATUS,EXAMPLES,SEE ALSO," ] ||
    fail_later "the sections are not NAME, SYNOPSIS, DESCRIPTION, OUTPUT, EXIT STATUS, EXAMPLES, SEE ALSO"

  # .TH TITLE SECTION DATE SOURCE MANUAL: the source names this version.
  source=$(awk '$1 == ".TH" { print; exit }' "$1" | sed -n 's/^\.TH [^ ]* [^ ]* [^ ]* "\([^"]*\)".*/\1/p')
  echo "title line's source: $source"
  [ "$source" = "avx2check $2" ] || fail_later "the .TH line names \"$source\", not \"avx2check $2\""
}
