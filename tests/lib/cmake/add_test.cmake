# add_avx2check_test: the one way a test joins the suite. Its usage is
# written here alone; doc/testing.md and the error below point here.

# part: usage
#   add_avx2check_test(NAME folder.name COMMAND command args...
#                      [LABELS label...] [RUNS_WINE] [INSTALLS_BUILD] [ROW] [ONCE]
#                      [SCRATCH_BUILD name] [USES_BUILD name...] [LOCKS resource...]
#                      [FIXTURES_SETUP fixture...] [FIXTURES_REQUIRED fixture...]
#                      [WINE_SERVER up|down])
#   add_avx2check_test(NAME folder GTEST target)   # a GoogleTest program's tests

# A script of the folder is registered as
# COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/SCRIPT.sh ARGS...
#
# Reads: AVX2CHECK_TESTS_DIR (tests/, to name each test by its folder) and
# AVX2CHECK_WINE_RUNNER (the runner of a build whose programs run under Wine,
# else empty), both set by tests/CMakeLists.txt. A scratch project that
# includes this file alone leaves them unset and gets plain tests.
#
# Sets on every test:
# - the skip code 77, which a test returns when it cannot run on this machine
#   (skip in tests/lib/sh/common.sh, which fails instead under CI=true);
# - the label of its folder, and LABELS;
# - under Wine, the fixture wine (tests/windows/): one wineserver held from
#   before the first test that runs a Windows program in this build's prefix
#   until after the last. A server started on demand quits when idle, and a
#   program starting just then loses its connection. A test runs Wine when its
#   command holds the runner, when it is a GoogleTest program's, or when it
#   says RUNS_WINE; then every other test of its folder is held too;
# - INSTALLS_BUILD: the lock install_manifest, for the tests that install this
#   build (cmake --install, cpack) and so rewrite its install_manifest.txt;
# - SCRATCH_BUILD name: the test makes the scratch build NAME, once a run, in
#   the folder that avx2check_scratch_dir(name var) names (under this build's
#   scratch/), and every test that says USES_BUILD name runs after it and
#   finds it there (CTest's fixture scratch.NAME); ctest -R on a test that
#   uses one runs its maker too. A maker that fails leaves its users not run;
# - LOCKS: CTest's resource locks, for what tests share that a fixture does
#   not hand over (a port, a cache folder): no two tests holding one run at
#   once;
# - ONCE: the test is registered only in the build that runs the suite's
#   tests once a run (AVX2CHECK_ONCE_TESTS, the default preset): those that
#   do not depend on the preset's build (the Debian packages, the benchmark,
#   the documents);
# - FIXTURES_SETUP, FIXTURES_REQUIRED: CTest fixtures of the test's own,
#   beside the wine fixture: a test that makes what others use, once, and
#   the tests that use it.
#
# NAME starts with the folder under tests/ that holds the test: folder.script
# for a script with one test, folder.row for the rows of a table. The script
# is the first of COMMAND's words that is a file of tests/; it lies in the
# test's own folder or in tests/lib, never in a sibling folder. At the end of
# a folder, a script of the folder that serves one test must have given it
# its name, unless the test says ROW: one row of a table that has only that
# row in this build. GTEST registers the GoogleTest program TARGET's tests as
# folder.Suite.Test, found when CTest starts. WINE_SERVER marks the fixture's
# own two tests.
# part: parsed-keywords
function(add_avx2check_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "RUNS_WINE;INSTALLS_BUILD;ROW;ONCE" "NAME;GTEST;WINE_SERVER;SCRATCH_BUILD"
                        "COMMAND;LABELS;FIXTURES_SETUP;FIXTURES_REQUIRED;USES_BUILD;LOCKS")

  if(arg_UNPARSED_ARGUMENTS OR NOT arg_NAME OR (NOT arg_COMMAND AND NOT arg_GTEST))
    message(FATAL_ERROR "add_avx2check_test(NAME ${arg_NAME} ...) needs NAME and COMMAND or GTEST, and takes no"
                        " word before them: see its usage at the top of tests/lib/cmake/add_test.cmake")
  endif()
  if(arg_ONCE AND NOT AVX2CHECK_ONCE_TESTS)
    return()
  endif()

  if(arg_GTEST AND arg_LABELS)
    message(FATAL_ERROR "add_avx2check_test: GoogleTest's tests take their folder's label alone")
  endif()
  set(labels ${arg_LABELS})
  if(DEFINED AVX2CHECK_TESTS_DIR)
    file(RELATIVE_PATH folder ${AVX2CHECK_TESTS_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT (arg_GTEST AND arg_NAME STREQUAL folder) AND NOT arg_NAME MATCHES "^${folder}\\.[^.]")
      message(FATAL_ERROR "test ${arg_NAME}: a test's name starts with its folder, tests/${folder}")
    endif()
    list(PREPEND labels ${folder})
    if(NOT arg_GTEST)
      _avx2check_note_script(${arg_NAME} ${folder} "${arg_ROW}" ${arg_COMMAND})
    endif()
  endif()
  set(properties SKIP_RETURN_CODE 77)
  if((arg_FIXTURES_SETUP OR arg_FIXTURES_REQUIRED OR arg_SCRATCH_BUILD OR arg_USES_BUILD) AND (arg_GTEST OR arg_WINE_SERVER))
    message(FATAL_ERROR "add_avx2check_test: FIXTURES_SETUP, FIXTURES_REQUIRED, SCRATCH_BUILD and USES_BUILD are for a"
                        " COMMAND's test")
  endif()
  set(fixtures_setup ${arg_FIXTURES_SETUP})
  set(fixtures_required ${arg_FIXTURES_REQUIRED})
  if(arg_SCRATCH_BUILD)
    get_property(maker GLOBAL PROPERTY AVX2CHECK_SCRATCH_${arg_SCRATCH_BUILD}_MAKER)
    if(maker)
      message(FATAL_ERROR "test ${arg_NAME}: the scratch build ${arg_SCRATCH_BUILD} is made by ${maker} already")
    endif()
    set_property(GLOBAL PROPERTY AVX2CHECK_SCRATCH_${arg_SCRATCH_BUILD}_MAKER ${arg_NAME})
    list(APPEND fixtures_setup scratch.${arg_SCRATCH_BUILD})
  endif()
  foreach(build IN LISTS arg_USES_BUILD)
    list(APPEND fixtures_required scratch.${build})
    set_property(GLOBAL APPEND PROPERTY AVX2CHECK_SCRATCH_USERS "${arg_NAME}:${build}")
  endforeach()

  if(AVX2CHECK_WINE_RUNNER)
    if(arg_WINE_SERVER STREQUAL "up")
      list(APPEND properties FIXTURES_SETUP wine)
    elseif(arg_WINE_SERVER STREQUAL "down")
      list(APPEND properties FIXTURES_CLEANUP wine)
    else()
      set(runs_wine ${arg_RUNS_WINE})
      if(arg_GTEST OR "${AVX2CHECK_WINE_RUNNER}" IN_LIST arg_COMMAND)
        set(runs_wine ON)
      endif()
      get_property(folder_runs_wine DIRECTORY PROPERTY AVX2CHECK_RUNS_WINE)
      if(runs_wine AND NOT folder_runs_wine)
        set_property(DIRECTORY PROPERTY AVX2CHECK_RUNS_WINE ON)
        cmake_language(DEFER CALL _avx2check_hold_folder_for_wine)
      endif()
      if(runs_wine OR folder_runs_wine)
        list(APPEND properties FIXTURES_REQUIRED wine)
      endif()
    endif()
  endif()
  set(locks ${arg_LOCKS})
  if(arg_INSTALLS_BUILD)
    list(APPEND locks install_manifest)
  endif()
  if(locks)
    list(APPEND properties RESOURCE_LOCK "${locks}")
  endif()

  if(arg_GTEST)
    include(GoogleTest)
    # A first run under Wine sets up its prefix, which takes a while. A row of
    # a parameterised test is named by its own name (the suites' name
    # generators); NO_PRETTY_VALUES keeps CMake from appending the printed row.
    gtest_discover_tests(${arg_GTEST} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 TEST_PREFIX "${arg_NAME}."
                         NO_PRETTY_VALUES PROPERTIES ${properties} LABELS ${labels})
  else()
    add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
    set_tests_properties(${arg_NAME} PROPERTIES ${properties})
    set_property(TEST ${arg_NAME} PROPERTY LABELS ${labels})
    set_property(TEST ${arg_NAME} APPEND PROPERTY FIXTURES_SETUP ${fixtures_setup})
    set_property(TEST ${arg_NAME} APPEND PROPERTY FIXTURES_REQUIRED ${fixtures_required})
  endif()
endfunction()

# avx2check_scratch_dir(NAME VAR): VAR is the folder of the scratch build
# NAME, which the test that says SCRATCH_BUILD NAME makes and those that say
# USES_BUILD NAME read; the maker is handed it as an argument, as its users.
function(avx2check_scratch_dir name var)
  set(${var} ${PROJECT_BINARY_DIR}/scratch/${name} PARENT_SCOPE)
endfunction()

# avx2check_plain_scratch_dir(NAME VAR): VAR is a folder for the scratch
# build NAME in the temporary folder (TMPDIR, else /tmp), named for this
# build, for the package builders that take no path with a space, where the
# suite's build folder has one: dpkg maps only a plain build path out of the
# packages, and rpmbuild takes no _topdir with a space at all.
function(avx2check_plain_scratch_dir name var)
  if(DEFINED ENV{TMPDIR} AND IS_ABSOLUTE "$ENV{TMPDIR}")
    set(temporary "$ENV{TMPDIR}")
  else()
    set(temporary /tmp)
  endif()
  string(SHA256 key "${PROJECT_BINARY_DIR}")
  string(SUBSTRING ${key} 0 16 key)
  set(${var} ${temporary}/avx2check-${name}-${key} PARENT_SCOPE)
endfunction()

# At the end of the suite's configuring: every scratch build a test uses has
# its maker in this build.
function(avx2check_check_scratch_builds)
  get_property(users GLOBAL PROPERTY AVX2CHECK_SCRATCH_USERS)
  foreach(user IN LISTS users)
    string(REGEX REPLACE "^(.*):([^:]*)$" "\\1;\\2" user "${user}")
    list(GET user 0 test)
    list(GET user 1 build)
    get_property(maker GLOBAL PROPERTY AVX2CHECK_SCRATCH_${build}_MAKER)
    if(NOT maker)
      message(FATAL_ERROR "test ${test} uses the scratch build ${build}, which no test of this build makes"
                          " (SCRATCH_BUILD ${build})")
    endif()
  endforeach()
endfunction()

# At the end of a folder with a test that runs Wine: the tests registered
# before it are held by the fixture too.
function(_avx2check_hold_folder_for_wine)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} FIXTURES_SETUP setup)
    get_test_property(${test} FIXTURES_CLEANUP cleanup)
    get_test_property(${test} FIXTURES_REQUIRED required)
    if(NOT "wine" IN_LIST setup AND NOT "wine" IN_LIST cleanup AND NOT "wine" IN_LIST required)
      set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine)
    endif()
  endforeach()
endfunction()

# The script of test NAME, in FOLDER, among its COMMAND...: it must lie in
# FOLDER or in lib/; one in FOLDER is noted for the check of its name at the
# end of the folder.
function(_avx2check_note_script name folder row)
  string(LENGTH "${AVX2CHECK_TESTS_DIR}/" prefix_length)
  foreach(word IN LISTS ARGN)
    string(SUBSTRING "${word}" 0 ${prefix_length} prefix)
    if(NOT prefix STREQUAL "${AVX2CHECK_TESTS_DIR}/")
      continue()
    endif()
    string(SUBSTRING "${word}" ${prefix_length} -1 path)
    if(path MATCHES "^(.+)/([^/]+)\\.(sh|py|cmake)$")
      set(script_folder ${CMAKE_MATCH_1})
      set(script ${CMAKE_MATCH_2})
      if(script_folder MATCHES "^lib(/|$)")
        return()
      endif()
      if(NOT script_folder STREQUAL folder)
        message(FATAL_ERROR "test ${name} runs tests/${script_folder}/${script}.${CMAKE_MATCH_3}, a script of another "
                            "folder: a test uses scripts of its own folder, tests/${folder}, and of tests/lib, where "
                            "what folders share goes")
      endif()
      get_property(scripts DIRECTORY PROPERTY AVX2CHECK_SCRIPTS)
      if(NOT scripts)
        cmake_language(DEFER CALL _avx2check_check_script_names)
      endif()
      if(NOT script IN_LIST scripts)
        set_property(DIRECTORY APPEND PROPERTY AVX2CHECK_SCRIPTS ${script})
      endif()
      set_property(DIRECTORY PROPERTY AVX2CHECK_SCRIPT_${script}_FILE ${script}.${CMAKE_MATCH_3})
      set_property(DIRECTORY APPEND PROPERTY AVX2CHECK_SCRIPT_${script}_TESTS ${name})
      if(row)
        set_property(DIRECTORY APPEND PROPERTY AVX2CHECK_SCRIPT_${script}_ROWS ${name})
      endif()
      return()
    endif()
  endforeach()
endfunction()

# At the end of a folder: each of its scripts that serves one test names it
# folder.script, unless that test is a ROW.
function(_avx2check_check_script_names)
  file(RELATIVE_PATH folder ${AVX2CHECK_TESTS_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  get_property(scripts DIRECTORY PROPERTY AVX2CHECK_SCRIPTS)
  foreach(script IN LISTS scripts)
    get_property(tests DIRECTORY PROPERTY AVX2CHECK_SCRIPT_${script}_TESTS)
    get_property(rows DIRECTORY PROPERTY AVX2CHECK_SCRIPT_${script}_ROWS)
    get_property(file DIRECTORY PROPERTY AVX2CHECK_SCRIPT_${script}_FILE)
    list(LENGTH tests count)
    if(count EQUAL 1 AND NOT tests STREQUAL "${folder}.${script}" AND NOT tests IN_LIST rows)
      message(FATAL_ERROR "test ${tests} is the one test of tests/${folder}/${file}: a script with one test gives it "
                          "its name, ${folder}.${script}; rename the test or the script (or say ROW for the one row "
                          "of a table)")
    endif()
  endforeach()
endfunction()
