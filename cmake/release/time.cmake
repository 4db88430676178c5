# The time a release carries: in its archive's entries, and as the signing
# time of its exe. The one place that works it out: the packaging scripts
# that cpack runs include() it, and
#
#   cmake -P cmake/release/time.cmake
#
# prints it (or says why there is none, and fails).
#
# Reads: the environment's SOURCE_DATE_EPOCH; the sources this file lies in
# (two folders up), a git checkout or unpacked from a source archive.
# Sets: release_time, in seconds since 1970 (UTC), and release_time_problem,
# why there is none (release_time is then empty); release_commit, the id of
# the sources' commit (empty for sources that have none).
#
# That time is SOURCE_DATE_EPOCH when the environment sets it and the time of
# the sources' last commit otherwise, as the reproducible-builds convention
# has it. The commit's time is the one git archive writes into
# avx2check_commit_time below (export-subst, named in .gitattributes), so
# that sources unpacked from a source archive, with no git checkout around
# them, still carry it, and so its id into avx2check_commit. In a checkout
# those lines stay git archive's placeholders, and git log gives both.
# part: commit-placeholders
set(avx2check_commit_time "$Format:%ct$")
set(avx2check_commit "$Format:%H$")

get_filename_component(release_sources "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(release_time "$ENV{SOURCE_DATE_EPOCH}")
set(release_time_problem "")
if(release_time STREQUAL "" AND avx2check_commit_time MATCHES "^[0-9]+$")
  set(release_time ${avx2check_commit_time})
endif()
if(release_time STREQUAL "")
  find_program(git NAMES git)
  if(git)
    execute_process(COMMAND ${git} -C "${release_sources}" log -1 --format=%ct
                    OUTPUT_VARIABLE release_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE git_failed)
    if(git_failed)
      set(release_time "")
    endif()
  endif()
  if(release_time STREQUAL "")
    set(release_time_problem
        "${release_sources} is neither a git checkout with a commit nor unpacked from a source "
        "archive: set SOURCE_DATE_EPOCH to the time the release is to carry (seconds since 1970, UTC)")
  endif()
elseif(NOT release_time MATCHES "^[0-9]+$")
  set(release_time_problem "SOURCE_DATE_EPOCH is \"${release_time}\", not a number of seconds since 1970")
  set(release_time "")
endif()

set(release_commit "")
if(avx2check_commit MATCHES "^[0-9a-f]+$")
  set(release_commit ${avx2check_commit})
else()
  find_program(git NAMES git)
  if(git)
    execute_process(COMMAND ${git} -C "${release_sources}" rev-parse --verify -q HEAD
                    OUTPUT_VARIABLE release_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE git_failed)
    if(git_failed)
      set(release_commit "")
    endif()
  endif()
endif()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(release_time STREQUAL "")
    message(FATAL_ERROR "${release_time_problem}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${release_time})
endif()
