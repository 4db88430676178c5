# Read by cpack for each package it makes. The release has no CPack source
# package: it would pack the source folder as it lies, build folders, a Wine
# prefix and all. The source archive is made with git archive instead, from
# the commit itself (see doc/platforms.md).
if(CPACK_PACKAGE_FILE_NAME STREQUAL CPACK_SOURCE_PACKAGE_FILE_NAME)
  message(FATAL_ERROR "avx2check has no CPack source package: make the source archive with\n"
                      "  git archive --format=tar.gz --prefix=${CPACK_SOURCE_PACKAGE_FILE_NAME}/ "
                      "-o ${CPACK_SOURCE_PACKAGE_FILE_NAME}.tar.gz HEAD\n"
                      "  sha256sum ${CPACK_SOURCE_PACKAGE_FILE_NAME}.tar.gz >${CPACK_SOURCE_PACKAGE_FILE_NAME}.tar.gz.sha256\n"
                      "in a git checkout of the sources (see doc/platforms.md)")
endif()
