# Run by cpack once it has made the release archive, before it copies it to
# the package folder and writes its .sha256: the archive is written again by
# repack_archive.py, so that two builds of the same commit give the same
# bytes wherever they were built, at whatever time and under whatever umask.
#
# The time every entry carries is the release's time (time.cmake, beside
# this file); sources that have none make no archive.
#
# cpack goes on after an error here: the archive CPack wrote is removed
# first, so that no archive but a reproducible one lands in the package
# folder.
macro(refuse)
  file(REMOVE ${CPACK_PACKAGE_FILES})
  message(FATAL_ERROR ${ARGV})
endmacro()

include(${CMAKE_CURRENT_LIST_DIR}/time.cmake)
if(release_time STREQUAL "")
  refuse("${release_time_problem}")
endif()
set(epoch ${release_time})
if(NOT CPACK_AVX2CHECK_PYTHON)
  refuse("the release archive is written by cmake/release/repack_archive.py, which needs Python 3.7 or later; "
         "none was found when ${CPACK_PACKAGE_NAME} was configured")
endif()

foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  # A signature left from an earlier, signed packing belongs to other bytes:
  # sign_openpgp.cmake writes a new one when this packing is signed.
  get_filename_component(name "${archive}" NAME)
  file(REMOVE "${CPACK_PACKAGE_DIRECTORY}/${name}.asc")
  execute_process(COMMAND "${CPACK_AVX2CHECK_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/repack_archive.py"
                          "${archive}" ${epoch} RESULT_VARIABLE failed)
  if(failed)
    refuse("repack_archive.py could not write ${archive} again")
  endif()
endforeach()
