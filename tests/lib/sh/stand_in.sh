# shellcheck shell=sh
# Sourced by the tests that play the tool with stand-ins, whose tables spell
# what a stand-in writes in one column.
#
# stand_in_output WRITES [LINE_END]: the column WRITES as a printf format. T
# is the true line, F the false line, U the true line in capitals, E the line
# end LINE_END (as printf spells it: '\n', the default, or '\r\n'), O the
# other one of the two; "-" is nothing at all, and any other character is
# itself.
stand_in_output() {
  stand_in_end=${2:-'\n'}
  case $stand_in_end in
    '\n') stand_in_other='\r\n' ;;
    *) stand_in_other='\n' ;;
  esac
  case $1 in
    -) ;;
    *)
      # The line ends first: the lines hold capitals.
      printf '%s' "$1" |
        sed "s/E/$(printf '%s' "$stand_in_end" | sed 's/\\/\\\\/g')/g; s/O/$(printf '%s' "$stand_in_other" | sed 's/\\/\\\\/g')/g
          s/T/{\"avx2_compatible\":true}/g; s/F/{\"avx2_compatible\":false}/g; s/U/{\"AVX2_COMPATIBLE\":TRUE}/g"
      ;;
  esac
}
