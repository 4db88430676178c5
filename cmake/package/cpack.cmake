# The release archive, made by cpack: everything installed, and the README,
# its documents and the LICENSE once more at its top, where someone
# unpacking it looks first (a folder CPack alone copies, so that an install
# keeps the prefix clean). ZIP for Windows, TGZ elsewhere. Included, after
# install.cmake, by a top-level build that installs.
#
# Reads: avx2check_documents and avx2check_shipped_readme (install.cmake), PROJECT_NAME and
# PROJECT_VERSION, AVX2CHECK_RELEASE_DATE, the AVX2CHECK_SIGN_* options (through
# cmake/release/signing.cmake), AVX2CHECK_DOWNLOAD_URL, a Python 3.7 or later.
# Sets: the CPACK_* variables, CPACK_AVX2CHECK_PYTHON for
# cmake/release/archive.cmake and manifests.cmake, CPACK_AVX2CHECK_TOOLS and
# CPACK_AVX2CHECK_DOWNLOAD_URL (from AVX2CHECK_DOWNLOAD_URL) for
# manifests.cmake; writes archive_top/ into PROJECT_BINARY_DIR,
# and includes CPack, which writes CPackConfig.cmake and
# CPackSourceConfig.cmake.
#
# CPack must not strip anything: that would write the executable again, and
# on Windows stamp the time into it, so the archive would no longer carry the
# bytes that were built and tested.
configure_file(${avx2check_shipped_readme} archive_top/README.md COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE archive_top/LICENSE COPYONLY)
file(REMOVE_RECURSE ${PROJECT_BINARY_DIR}/archive_top/doc) # no document the sources no longer have
foreach(document IN LISTS avx2check_documents)
  get_filename_component(document_name ${document} NAME)
  configure_file(${document} archive_top/doc/${document_name} COPYONLY)
endforeach()
set(CPACK_INSTALLED_DIRECTORIES ${PROJECT_BINARY_DIR}/archive_top .)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-x86_64)
endif()
string(TOLOWER "${CPACK_SYSTEM_NAME}" CPACK_SYSTEM_NAME)
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES OFF)
# The archive's bytes depend on its contents alone: cmake/release/archive.cmake
# writes it again, entries sorted, with the release's time, owner 0:0 and
# fixed modes (CPack's own writer takes times, owners, modes and order from
# the disk), before the checksum below is taken.
find_package(Python3 3.7 COMPONENTS Interpreter QUIET)
set(CPACK_AVX2CHECK_PYTHON "${Python3_EXECUTABLE}")
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/release/archive.cmake)
# RELEASE at the archive's top: the version, the release's date, the commit
# and the build's time.
set(CPACK_AVX2CHECK_RELEASE_DATE ${AVX2CHECK_RELEASE_DATE})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/release/stamp.cmake)
# Signing, when asked for: Authenticode for avx2check.exe, OpenPGP for the
# archives. Without its options nothing here changes a byte of the release.
include(${PROJECT_SOURCE_DIR}/cmake/release/signing.cmake)
# The Windows release's winget and Scoop manifests, beside the ZIP, from the
# ZIP that was just made (after signing): the executables they put on PATH,
# from bin/, and where the release's files are published.
if(WIN32)
  set(CPACK_AVX2CHECK_TOOLS avx2check avx2check-explain)
  set(CPACK_AVX2CHECK_DOWNLOAD_URL "${AVX2CHECK_DOWNLOAD_URL}")
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/release/manifests.cmake)
endif()
# A SHA-256 file beside each archive, for sha256sum -c.
set(CPACK_PACKAGE_CHECKSUM SHA256)
# No CPack source package (cmake/release/cpack_project.cmake refuses it): the
# source archive is git archive's, named as this.
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/release/cpack_project.cmake)
include(CPack)
