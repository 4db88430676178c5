# The time of the commit these sources come from, in seconds since 1970, for
# the release archives' entries (cmake/release_archive.cmake). git archive
# writes it in place of the placeholder below (export-subst, named in
# .gitattributes), so that sources unpacked from a source archive, with no
# git checkout around them, still pack the commit's time. In a checkout it
# stays the placeholder, and git log gives the time.
set(avx2check_commit_time "$Format:%ct$")
