# The OCI image of the Linux release's tool: FROM scratch, the static tool
# alone as /avx2check, its entrypoint. Included by the build of a static
# musl tool, it adds the target
#
#   cmake --build build/musl --target oci_image
#
# which writes build/musl/oci/avx2check-<version>.oci.tar, an OCI archive
# that podman and skopeo read as oci-archive:<path>. The target runs this
# file as a script:
#
#   cmake -DTOOL=<tool> -DARCHIVE=<archive> -DVERSION=<version> -P cmake/release/oci_image.cmake
#
# The image is made by buildah alone, in a store of its own made for the
# build and removed after it, so that nothing of the machine's own images or
# settings reaches it; the same sources give the same image, byte for byte
# and so with the same digest, wherever and whenever they are built.
# buildah's --timestamp puts the release's time (time.cmake) on the image
# and on every file in its layer, and --identity-label=false keeps buildah's
# own version out of its configuration. Other builders give other bytes for
# the same Containerfile: the release's image is buildah's.

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  set(oci_archive ${PROJECT_BINARY_DIR}/oci/avx2check-${PROJECT_VERSION}.oci.tar)
  add_custom_target(
    oci_image
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:avx2check> -DARCHIVE=${oci_archive} -DVERSION=${PROJECT_VERSION} -P
            ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS avx2check
    COMMENT "Building the OCI image ${oci_archive} with buildah"
    VERBATIM)
  return()
endif()

foreach(input TOOL ARCHIVE VERSION)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "usage: cmake -DTOOL=<tool> -DARCHIVE=<archive> -DVERSION=<version> -P oci_image.cmake")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/time.cmake)
if(release_time STREQUAL "")
  message(FATAL_ERROR "the image carries the release's time: ${release_time_problem}")
endif()
find_program(buildah NAMES buildah)
if(NOT buildah)
  message(FATAL_ERROR "the OCI image is built with buildah, which is not installed (Debian: buildah)")
endif()
find_program(tar NAMES tar)
if(NOT tar)
  message(FATAL_ERROR "the OCI image is packed with GNU tar, which is not installed (Debian: tar)")
endif()

# A fresh store, context and Containerfile each time; the tool's mode is
# set here, whatever the umask it was built under.
set(work ${ARCHIVE}.work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/context)
file(COPY ${TOOL} DESTINATION ${work}/context FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
get_filename_component(tool_name ${TOOL} NAME)
if(NOT tool_name STREQUAL "avx2check")
  file(RENAME ${work}/context/${tool_name} ${work}/context/avx2check)
endif()
# The tool needs no user, folder or file: it runs as nobody.
file(WRITE ${work}/Containerfile
     "FROM scratch\nCOPY avx2check /avx2check\nUSER 65534:65534\nENTRYPOINT [\"/avx2check\"]\n")
execute_process(
  COMMAND ${buildah} --root ${work}/store --runroot ${work}/run --storage-driver vfs build --quiet
          --timestamp ${release_time} --identity-label=false --label org.opencontainers.image.title=avx2check
          --label org.opencontainers.image.version=${VERSION} -f ${work}/Containerfile
          -t oci:${work}/layout ${work}/context
  RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "buildah could not build the image (${failed})")
endif()
# buildah's own oci-archive: carries the time of the build on its entries
# and the umask in their modes; the layout it wrote is packed here with the
# release's time, by name, owned by root.
execute_process(
  COMMAND ${tar} --create --file ${ARCHIVE}.partial --directory ${work}/layout --sort=name --format=posix
          --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime --mtime=@${release_time}
          --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX blobs index.json oci-layout
  RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${ARCHIVE}.partial)
  message(FATAL_ERROR "tar could not pack the image's layout (${failed})")
endif()
file(RENAME ${ARCHIVE}.partial ${ARCHIVE})

# The image's digest, the one a registry and podman give it: that of the
# manifest that the layout's index names.
file(READ ${work}/layout/index.json index)
file(REMOVE_RECURSE ${work})
string(JSON digest GET "${index}" manifests 0 digest)
message(STATUS "${ARCHIVE}: image ${digest}")
