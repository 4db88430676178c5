# Run by cpack once it has made the release archive, before it copies it to
# the package folder and writes its .sha256: the archive is written again by
# repack_archive.py, so that two builds of the same commit give the same
# bytes wherever they were built, at whatever time and under whatever umask.
#
# The time every entry carries is SOURCE_DATE_EPOCH when the environment
# sets it and the time of the sources' last commit otherwise, as the
# reproducible-builds convention has it: the one that git archive wrote into
# cmake/commit_time.cmake when the sources come from a source archive, or
# else git log -1 --format=%ct in their checkout. Sources that are neither
# given SOURCE_DATE_EPOCH, nor from a source archive, nor a git checkout make
# no archive.
#
# cpack goes on after an error here: the archive CPack wrote is removed
# first, so that no archive but a reproducible one lands in the package
# folder.
macro(refuse)
  file(REMOVE ${CPACK_PACKAGE_FILES})
  message(FATAL_ERROR ${ARGV})
endmacro()

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
# From a source archive: the commit's time, which git archive wrote in place
# of the placeholder a checkout holds.
if(epoch STREQUAL "")
  include("${CPACK_AVX2CHECK_SOURCE_DIR}/cmake/commit_time.cmake" OPTIONAL)
  if(avx2check_commit_time MATCHES "^[0-9]+$")
    set(epoch ${avx2check_commit_time})
  endif()
endif()
if(epoch STREQUAL "")
  find_program(git NAMES git)
  if(git)
    execute_process(COMMAND ${git} -C "${CPACK_AVX2CHECK_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
    if(git_failed)
      set(epoch "")
    endif()
  endif()
  if(epoch STREQUAL "")
    refuse("${CPACK_AVX2CHECK_SOURCE_DIR} is neither a git checkout with a commit nor unpacked from a source "
           "archive: set SOURCE_DATE_EPOCH to the time the release archive's entries are to carry (seconds "
           "since 1970, UTC)")
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  refuse("SOURCE_DATE_EPOCH is \"${epoch}\", not a number of seconds since 1970")
endif()
if(NOT CPACK_AVX2CHECK_PYTHON)
  refuse("the release archive is written by cmake/repack_archive.py, which needs Python 3.7 or later; "
                      "none was found when ${CPACK_PACKAGE_NAME} was configured")
endif()

foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND "${CPACK_AVX2CHECK_PYTHON}" "${CPACK_AVX2CHECK_SOURCE_DIR}/cmake/repack_archive.py"
                          "${archive}" ${epoch} RESULT_VARIABLE failed)
  if(failed)
    refuse("repack_archive.py could not write ${archive} again")
  endif()
endforeach()
