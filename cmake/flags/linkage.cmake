# How the tool is linked.
#
# Reads: PROJECT_IS_TOP_LEVEL, CMAKE_SYSTEM_NAME, AVX2CHECK_STATIC (Linux)
# and AVX2CHECK_C_LIBRARY (from the musl toolchain file).
# Sets: CMAKE_MSVC_RUNTIME_LIBRARY when built on its own and not already set,
# CMAKE_POSITION_INDEPENDENT_CODE ON, and the INTERFACE target
# avx2check_linkage, which the tool links privately. Fails when a musl build
# is asked to link dynamically.
#
# A self-contained avx2check.exe under MSVC: the C runtime linked in rather
# than the VCRUNTIME DLLs. A parent project keeps its own choice.
if(PROJECT_IS_TOP_LEVEL AND NOT DEFINED CMAKE_MSVC_RUNTIME_LIBRARY)
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
endif()

# On Linux the tool is a static PIE by default: it runs on any x86-64 Linux
# whatever its C library, skips the dynamic loader at start-up, and keeps
# ASLR. Either way: a non-executable stack, a RELRO segment and BIND_NOW, and
# no symbol table in the builds that ship, Release and MinSizeRel, so that
# what is installed and packed is the very file that was built and tested
# (any other type, none or a distribution's None, keeps it for the
# distribution's strip tool). glibc's start-up, static or dynamic, makes the
# RELRO pages read-only: full RELRO. musl's static-PIE start-up never applies
# the segment, so in the musl build those pages stay writable at run time.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_library(avx2check_linkage INTERFACE)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(AVX2CHECK_C_LIBRARY STREQUAL "musl" AND NOT AVX2CHECK_STATIC)
    message(FATAL_ERROR "everything the musl toolchain links is a static PIE; AVX2CHECK_STATIC must stay ON")
  endif()
  target_link_options(avx2check_linkage INTERFACE LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack
                      $<$<CONFIG:Release,MinSizeRel>:-s>)
  if(AVX2CHECK_STATIC)
    target_link_options(avx2check_linkage INTERFACE -static-pie)
  else()
    # --as-needed keeps libstdc++ and libm, which the tool never calls, out of
    # the list of libraries the loader maps at every start.
    target_link_options(avx2check_linkage INTERFACE -pie LINKER:--as-needed)
  endif()
endif()
