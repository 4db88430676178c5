# Included by the packaging scripts that cpack runs: sets release_time to the
# time a release carries, in its archive's entries and as the signing time of
# its exe, and release_time_problem to why there is none (release_time then
# empty).
#
# That time is SOURCE_DATE_EPOCH when the environment sets it and the time of
# the sources' last commit otherwise, as the reproducible-builds convention
# has it: the one that git archive wrote into cmake/commit_time.cmake when the
# sources come from a source archive, or else git log -1 --format=%ct in
# their checkout.
set(release_time "$ENV{SOURCE_DATE_EPOCH}")
set(release_time_problem "")
# From a source archive: the commit's time, which git archive wrote in place
# of the placeholder a checkout holds.
if(release_time STREQUAL "")
  include("${CPACK_AVX2CHECK_SOURCE_DIR}/cmake/commit_time.cmake" OPTIONAL)
  if(avx2check_commit_time MATCHES "^[0-9]+$")
    set(release_time ${avx2check_commit_time})
  endif()
endif()
if(release_time STREQUAL "")
  find_program(git NAMES git)
  if(git)
    execute_process(COMMAND ${git} -C "${CPACK_AVX2CHECK_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE release_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE git_failed)
    if(git_failed)
      set(release_time "")
    endif()
  endif()
  if(release_time STREQUAL "")
    set(release_time_problem
        "${CPACK_AVX2CHECK_SOURCE_DIR} is neither a git checkout with a commit nor unpacked from a source "
        "archive: set SOURCE_DATE_EPOCH to the time the release is to carry (seconds since 1970, UTC)")
  endif()
elseif(NOT release_time MATCHES "^[0-9]+$")
  set(release_time_problem "SOURCE_DATE_EPOCH is \"${release_time}\", not a number of seconds since 1970")
  set(release_time "")
endif()
