# The built program, run as a caller would run it: a test PREFIX.CASE for
# each case of program/run.sh, on TOOL, under the runner that follows it, if
# any (each of its words a separate argument). The suite adds them for the
# real tool; harness/rejects_bad_output.sh adds them for stand-ins that
# misbehave, and checks that they fail.
function(add_program_tests prefix tool)
  set(cases output arguments redirect stdin)
  # glibc's loader, run natively, reads this machine's processor: the one a
  # native build runs on, and a Windows build that Wine runs on a Linux host.
  if(NOT WIN32 OR CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND cases agrees_with_loader)
  endif()
  foreach(case IN LISTS cases)
    add_test(NAME ${prefix}.${case} COMMAND sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../program/run.sh ${case} ${tool}
                                            ${ARGN})
    set_tests_properties(${prefix}.${case} PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
endfunction()
