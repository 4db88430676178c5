# Install rules: the tools (avx2check, avx2check-explain) in bin/, the probe's headers and static library,
# the README, its documents and the LICENSE under share/doc/avx2check, a
# package config so that other projects can find_package(avx2check) (the
# probe as avx2check::probe, the tools as the imported executables
# avx2check::avx2check and avx2check::avx2check-explain), avx2check.pc for
# pkg-config, and the manual pages.
# doc/library.md lists the paths.
#
# Reads: AVX2CHECK_BUILD_TOOL, the targets avx2check and avx2check-explain (if built) and
# avx2check_probe, GNUInstallDirs' CMAKE_INSTALL_<DIR>, the sources' README.md,
# LICENSE, doc/*.md and doc/avx2check.1.in.
# Sets: avx2check_documents, the documents README.md links to (doc/*.md), and
# avx2check_shipped_readme, the README that is installed and packed; writes
# shipped/README.md, avx2checkConfig.cmake, avx2checkConfigVersion.cmake, avx2check.pc
# avx2check.1 and avx2check-explain.1 into PROJECT_BINARY_DIR.
include(CMakePackageConfigHelpers)

# The documents README.md links to, doc/*.md, travel with it wherever it is
# installed or packed, in a doc/ folder beside it, so that its links resolve.
file(GLOB avx2check_documents CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.md)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/avx2check)
if(AVX2CHECK_BUILD_TOOL)
  install(TARGETS avx2check avx2check-explain EXPORT avx2check_targets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS avx2check_probe EXPORT avx2check_targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/probe/include/avx2check/probe.h
              ${PROJECT_SOURCE_DIR}/probe/include/avx2check/probe.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/avx2check)
# The README that ships speaks of what ships: what README.md says between
# "<!-- sources only -->" and "<!-- end of sources only -->" (building from
# the sources, testing them) is left out, and each "<!-- in the release: ...
# -->" line says its words instead. The markers of the parts the tests read,
# "<!-- part: NAME -->", are the sources' own, and left out.
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
set(shipped "")
while(1)
  string(FIND "${readme}" "<!-- sources only -->\n" start)
  if(start EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${readme}" 0 ${start} before)
  string(APPEND shipped "${before}")
  string(SUBSTRING "${readme}" ${start} -1 readme)
  string(FIND "${readme}" "<!-- end of sources only -->\n" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "README.md has a \"<!-- sources only -->\" with no \"<!-- end of sources only -->\" after it")
  endif()
  math(EXPR end "${end} + 29")
  string(SUBSTRING "${readme}" ${end} -1 readme)
endwhile()
string(APPEND shipped "${readme}")
string(REGEX REPLACE "<!-- part: [^\n]* -->\n" "" shipped "${shipped}")
string(REGEX REPLACE "<!-- in the release: ([^\n]*) -->" "\\1" shipped "${shipped}")
set(avx2check_shipped_readme ${PROJECT_BINARY_DIR}/shipped/README.md)
file(WRITE ${PROJECT_BINARY_DIR}/shipped/README.md.new "${shipped}")
configure_file(${PROJECT_BINARY_DIR}/shipped/README.md.new ${avx2check_shipped_readme} COPYONLY)
install(FILES ${avx2check_shipped_readme} ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${avx2check_documents} DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
install(EXPORT avx2check_targets NAMESPACE avx2check:: FILE avx2checkTargets.cmake DESTINATION ${package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/avx2checkConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/avx2checkConfig.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/avx2checkConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/avx2checkConfig.cmake ${PROJECT_BINARY_DIR}/avx2checkConfigVersion.cmake
        DESTINATION ${package_dir})

# The same for builds without CMake: avx2check.pc for pkg-config. Its paths
# start from the folder it lies in, so the prefix that cmake --install or an
# unpacked archive chooses later is found wherever it is.
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${pc_dir}")
  set(pc_prefix ${CMAKE_INSTALL_PREFIX}) # an absolute libdir: no relative way back
else()
  file(RELATIVE_PATH pc_prefix /prefix/${pc_dir} /prefix)
  string(REGEX REPLACE "/$" "" pc_prefix "\${pcfiledir}/${pc_prefix}")
endif()
foreach(kind include lib)
  string(TOUPPER ${kind} kind_upper)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind_upper}DIR}")
    set(pc_${kind}dir ${CMAKE_INSTALL_${kind_upper}DIR})
  else()
    set(pc_${kind}dir "\${prefix}/${CMAKE_INSTALL_${kind_upper}DIR}")
  endif()
endforeach()
get_target_property(pc_library avx2check_probe OUTPUT_NAME)
configure_file(${CMAKE_CURRENT_LIST_DIR}/avx2check.pc.in ${PROJECT_BINARY_DIR}/avx2check.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/avx2check.pc DESTINATION ${pc_dir})

# The manual pages, avx2check(1) and avx2check-explain(1), where manual pages
# are read; a page's ".\" part: NAME" lines, the markers of the parts the
# tests read, are the sources' own, and left out.
if(NOT WIN32)
  foreach(page avx2check avx2check-explain)
    file(READ ${PROJECT_SOURCE_DIR}/doc/${page}.1.in text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/${page}.1.in)
    string(REGEX REPLACE "\\.\\\\\" part: [^\n]*\n" "" text "${text}")
    file(WRITE ${PROJECT_BINARY_DIR}/shipped/${page}.1.in.new "${text}")
    configure_file(${PROJECT_BINARY_DIR}/shipped/${page}.1.in.new ${PROJECT_BINARY_DIR}/${page}.1 @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
endif()
