# avx2check_installed_files: what an install puts under its prefix, read from
# the table under "What is installed where" in doc/library.md, so that the
# document is what the tests expect, not a copy of it.
#
#   avx2check_installed_files(DOCUMENT OUT_VARIABLE SOURCE_DOCUMENT...)
#
# Reads: DOCUMENT's table. A row's first cell gives its files in backquotes,
# the first by its path under the prefix, any further one by its name in the
# same folder; <type> stands for the build type in lower case (noconfig for
# none), and a * for any of the SOURCE_DOCUMENTs (doc/NAME.md) it matches. On Windows, as the document
# says, each tool in bin/ ends in .exe and there is no manual page.
#
# Sets: OUT_VARIABLE to the files' paths relative to the prefix, the tools
# first, avx2check the very first (package.archive compares it with the
# built tool). A change of the
# document reconfigures the build.
function(avx2check_installed_files document out_variable)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${document})
  file(STRINGS ${document} lines)
  set(documents ${ARGN})
  set(build_type $<IF:$<BOOL:$<CONFIG>>,$<LOWER_CASE:$<CONFIG>>,noconfig>)
  set(inside OFF)
  set(files "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ")
      set(inside OFF)
      if(line STREQUAL "## What is installed where")
        set(inside ON)
      endif()
    elseif(inside AND line MATCHES "^\\| *(`[^|]*) \\|")
      string(REGEX MATCHALL "`[^`]+`" names "${CMAKE_MATCH_1}")
      list(TRANSFORM names REPLACE "`" "")
      list(GET names 0 first)
      get_filename_component(folder ${first} DIRECTORY)
      foreach(name IN LISTS names)
        if(NOT name MATCHES "/")
          set(name ${folder}/${name})
        endif()
        if(name MATCHES "\\*")
          # A pattern names the documents that match it, as the install puts them.
          string(REPLACE "." "\\." pattern "${name}")
          string(REPLACE "*" "[^/]*" pattern "${pattern}")
          foreach(source IN LISTS documents)
            if("share/doc/avx2check/${source}" MATCHES "^${pattern}$")
              list(APPEND files share/doc/avx2check/${source})
            endif()
          endforeach()
        else()
          string(REPLACE "<type>" "${build_type}" name "${name}")
          list(APPEND files ${name})
        endif()
      endforeach()
    endif()
  endforeach()
  if(NOT files)
    message(FATAL_ERROR "${document} lists no files under \"## What is installed where\"")
  endif()
  if(WIN32)
    list(TRANSFORM files REPLACE "^(bin/[^/.]+)$" "\\1.exe")
    list(FILTER files EXCLUDE REGEX "^share/man/")
  endif()
  set(tool ${files})
  list(FILTER tool INCLUDE REGEX "^bin/")
  list(REMOVE_ITEM files ${tool})
  set(${out_variable} ${tool} ${files} PARENT_SCOPE)
endfunction()
