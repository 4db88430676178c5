# The built program, run as a caller would run it: a test PREFIX.CASE for
# each case of tests/program/case.sh, on TOOL, under the runner that follows it, if
# any (each of its words a separate argument). The suite adds them for the
# real tool; harness/rejects_bad_output.sh adds them for stand-ins that
# misbehave, in a scratch project, and checks that they fail.
include(${CMAKE_CURRENT_LIST_DIR}/add_test.cmake)
function(add_program_tests prefix tool)
  cmake_path(SET case_script NORMALIZE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../program/case.sh")
  set(cases output arguments redirect stdin)
  # glibc's loader, run natively, reads this machine's processor: the one a
  # native build runs on, and a Windows build that Wine runs on a Linux host.
  if(NOT WIN32 OR CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND cases agrees_with_loader)
  endif()
  foreach(case IN LISTS cases)
    add_avx2check_test(NAME ${prefix}.${case} COMMAND sh ${case_script} ${case} ${tool} ${ARGN})
  endforeach()
endfunction()
