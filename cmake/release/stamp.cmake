# Run by cpack once it has installed the release into its staging folder and
# before it makes the archive (CPACK_PRE_BUILD_SCRIPTS, set by
# cmake/package/cpack.cmake): writes RELEASE at the archive's top, which
# names the version, the release's date (CPACK_AVX2CHECK_RELEASE_DATE, the
# date the version bump set, which the manual pages, the changelogs and
# winget's manifest carry too), the commit the release was built from and
# the build's time (time.cmake), and where that time came from, so that a
# release can be built again from its commit and compared.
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
if(NOT saved_epoch STREQUAL "")
  set(time_source "SOURCE_DATE_EPOCH")
else()
  set(time_source "the commit's time")
endif()
file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/RELEASE"
     "${CPACK_PACKAGE_NAME} ${CPACK_PACKAGE_VERSION}\ndate ${CPACK_AVX2CHECK_RELEASE_DATE}\ncommit ${commit}\n"
     "time ${release_time} (${date}), the build's time: ${time_source}\n")
