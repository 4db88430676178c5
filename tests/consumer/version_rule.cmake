# Asks a package version file what find_package would: which requests for
# avx2check it accepts and which it refuses, by the rule doc/library.md
# gives for an installed version M.m.p: a request for the same major version
# M that is no newer than M.m.p, or a range that holds M.m.p with both ends in
# major version M; and never from a 32-bit project.
#
#   cmake -DVERSION_FILE=FILE -DVERSION=M.m.p -DSCRATCH=FOLDER -P version_rule.cmake
#
# find_package reads the file from a new folder in SCRATCH, beside an empty
# avx2checkConfig.cmake: the real one imports targets, which a script cannot.
cmake_minimum_required(VERSION 3.25)
set(package_dir ${SCRATCH}/package)
if(EXISTS ${package_dir})
  message(FATAL_ERROR "${package_dir} is there already")
endif()
file(COPY ${VERSION_FILE} DESTINATION ${package_dir})
file(TOUCH ${package_dir}/avx2checkConfig.cmake)

if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "\"${VERSION}\" is not a version M.m.p")
endif()
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
set(patch ${CMAKE_MATCH_3})
math(EXPR next_major "${major} + 1")
math(EXPR next_minor "${minor} + 1")
math(EXPR next_patch "${patch} + 1")

set(accepted ${major} ${major}.${minor} ${VERSION} "${major}.${minor}...<${next_major}"
             "${major}.0...${major}.${next_minor}")
set(refused ${major}.${minor}.${next_patch} ${major}.${next_minor} ${next_major} ${next_major}.0
            "${VERSION}...${next_major}.0" "${VERSION}...<${next_major}.1")
if(minor GREATER 0)
  math(EXPR older_minor "${minor} - 1")
  list(APPEND accepted ${major}.${older_minor})
endif()
if(major GREATER 0)
  math(EXPR older_major "${major} - 1")
  list(APPEND refused ${older_major} ${older_major}.9 "${older_major}.9...${VERSION}")
endif()

function(ask request bits expected)
  math(EXPR CMAKE_SIZEOF_VOID_P "${bits} / 8")
  find_package(avx2check ${request} CONFIG QUIET PATHS ${package_dir} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(avx2check_FOUND)
    set(answer accepted)
    if(NOT avx2check_VERSION STREQUAL VERSION)
      message(SEND_ERROR "the version file gives version \"${avx2check_VERSION}\", not ${VERSION}")
    endif()
  else()
    set(answer refused)
  endif()
  message("${request} from a ${bits}-bit project: ${answer}")
  if(NOT answer STREQUAL expected)
    message(SEND_ERROR "avx2check ${VERSION} should have ${expected} ${request}, and ${answer} it")
  endif()
endfunction()
foreach(request IN LISTS accepted)
  ask(${request} 64 accepted)
endforeach()
foreach(request IN LISTS refused)
  ask(${request} 64 refused)
endforeach()
ask(${major}.${minor} 32 refused)
