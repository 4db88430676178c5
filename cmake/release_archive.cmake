# Run by cpack once it has made the release archive, before it copies it to
# the package folder and writes its .sha256: the archive is written again by
# repack_archive.py, so that two builds of the same commit give the same
# bytes wherever they were built, at whatever time and under whatever umask.
#
# The time every entry carries is the release's time (cmake/release_time.cmake):
# SOURCE_DATE_EPOCH, or the time of the sources' last commit. Sources that are
# neither given SOURCE_DATE_EPOCH, nor from a source archive, nor a git
# checkout make no archive.
#
# cpack goes on after an error here: the archive CPack wrote is removed
# first, so that no archive but a reproducible one lands in the package
# folder.
macro(refuse)
  file(REMOVE ${CPACK_PACKAGE_FILES})
  message(FATAL_ERROR ${ARGV})
endmacro()

include("${CPACK_AVX2CHECK_SOURCE_DIR}/cmake/release_time.cmake")
if(release_time STREQUAL "")
  refuse("${release_time_problem}")
endif()
set(epoch ${release_time})
if(NOT CPACK_AVX2CHECK_PYTHON)
  refuse("the release archive is written by cmake/repack_archive.py, which needs Python 3.7 or later; "
                      "none was found when ${CPACK_PACKAGE_NAME} was configured")
endif()

foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  # A signature left from an earlier, signed packing belongs to other bytes:
  # cmake/openpgp_sign.cmake writes a new one when this packing is signed.
  get_filename_component(name "${archive}" NAME)
  file(REMOVE "${CPACK_PACKAGE_DIRECTORY}/${name}.asc")
  execute_process(COMMAND "${CPACK_AVX2CHECK_PYTHON}" "${CPACK_AVX2CHECK_SOURCE_DIR}/cmake/repack_archive.py"
                          "${archive}" ${epoch} RESULT_VARIABLE failed)
  if(failed)
    refuse("repack_archive.py could not write ${archive} again")
  endif()
endforeach()
