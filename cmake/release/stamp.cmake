# Run by cpack once it has installed the release into its staging folder and
# before it makes the archive (CPACK_PRE_BUILD_SCRIPTS, set by
# cmake/package/cpack.cmake): writes RELEASE at the archive's top, which
# names the version, the commit the release was built from and the
# release's time (time.cmake), so that a release can be built again from its
# commit and compared.
include(${CMAKE_CURRENT_LIST_DIR}/time.cmake)
if(release_time STREQUAL "")
  message(FATAL_ERROR "the release archive carries the release's time: ${release_time_problem}")
endif()
set(commit "${release_commit}")
if(commit STREQUAL "")
  set(commit "none (sources without a commit, SOURCE_DATE_EPOCH set)")
endif()
# string(TIMESTAMP) writes the time SOURCE_DATE_EPOCH gives.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${release_time})
string(TIMESTAMP date "%Y-%m-%dT%H:%M:%SZ" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/RELEASE"
     "${CPACK_PACKAGE_NAME} ${CPACK_PACKAGE_VERSION}\ncommit ${commit}\ntime ${release_time} (${date})\n")
