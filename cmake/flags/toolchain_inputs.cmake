# Files beside the sources that the compiler and linker read, named by the
# toolchain file (the musl driver file): every object and every linked
# program of this project depends on them, so that editing one rebuilds what
# it built. Included once every target is defined.
#
# Reads: AVX2CHECK_TOOLCHAIN_INPUTS (from the toolchain file), and the
# targets of PROJECT_SOURCE_DIR and every folder below it.
# Sets: LINK_DEPENDS on those targets and OBJECT_DEPENDS on their sources;
# defines the function avx2check_depend_on_toolchain_inputs.
function(avx2check_depend_on_toolchain_inputs dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${AVX2CHECK_TOOLCHAIN_INPUTS})
    endif()
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(target_dir ${target} SOURCE_DIR)
      get_target_property(sources ${target} SOURCES)
      list(FILTER sources EXCLUDE REGEX "[$]<")
      list(TRANSFORM sources PREPEND ${target_dir}/ REGEX "^[^/]")
      set_property(SOURCE ${sources} DIRECTORY ${dir} APPEND PROPERTY OBJECT_DEPENDS ${AVX2CHECK_TOOLCHAIN_INPUTS})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    avx2check_depend_on_toolchain_inputs(${subdirectory})
  endforeach()
endfunction()
if(AVX2CHECK_TOOLCHAIN_INPUTS)
  avx2check_depend_on_toolchain_inputs(${PROJECT_SOURCE_DIR})
endif()
