# Run by cpack for the Windows release once the ZIP has its final bytes
# (CPACK_POST_BUILD_SCRIPTS, after archive.cmake and signing, set by
# cmake/package/cpack.cmake): writes the winget and Scoop manifests of the
# ZIP into the package folder, beside it, as manifests.py (beside this file)
# makes them from the ZIP itself: package/winget/ and package/scoop/.
#
# Reads: CPACK_AVX2CHECK_PYTHON, CPACK_AVX2CHECK_DOWNLOAD_URL (where the
# release's files are published) and CPACK_AVX2CHECK_TOOLS (the executables
# the package managers put on PATH).
#
# The manifests of an earlier packing go first: they name another ZIP's
# bytes. A packing that made no ZIP (refused, or its signing failed) leaves
# none.
file(REMOVE_RECURSE "${CPACK_PACKAGE_DIRECTORY}/winget" "${CPACK_PACKAGE_DIRECTORY}/scoop")
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  if(NOT EXISTS "${archive}")
    continue()
  endif()
  execute_process(COMMAND "${CPACK_AVX2CHECK_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/manifests.py" "${archive}"
                          "${CPACK_PACKAGE_DIRECTORY}" "${CPACK_AVX2CHECK_DOWNLOAD_URL}" ${CPACK_AVX2CHECK_TOOLS}
                  RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE "${archive}")
    file(REMOVE_RECURSE "${CPACK_PACKAGE_DIRECTORY}/winget" "${CPACK_PACKAGE_DIRECTORY}/scoop")
    message(FATAL_ERROR "manifests.py could not write the winget and Scoop manifests of ${archive}")
  endif()
  message(STATUS "Wrote the winget and Scoop manifests of ${archive} into ${CPACK_PACKAGE_DIRECTORY}")
endforeach()
