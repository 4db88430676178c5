# Run by cpack after archive.cmake has written the archive in its final
# bytes, before cpack copies it to the package folder
# (CPACK_POST_BUILD_SCRIPTS, set by signing.cmake): signs each
# archive with the OpenPGP key AVX2CHECK_SIGN_GPG_KEY, from the keyring in
# GNUPGHOME (or ~/.gnupg), and writes the detached, armored signature
# straight into the package folder, as <archive>.asc. gpg-agent asks for the
# key's passphrase, if it has one, in its own way: nothing of it passes here.
#
# cpack goes on after an error here: the archive is removed first, so that
# no archive without its signature lands in the package folder.
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  if(NOT EXISTS "${archive}")
    continue() # refused by archive.cmake, which said why
  endif()
  get_filename_component(name "${archive}" NAME)
  set(signature "${CPACK_PACKAGE_DIRECTORY}/${name}.asc")
  file(REMOVE "${signature}")
  execute_process(COMMAND "${CPACK_AVX2CHECK_GPG}" --batch --yes --local-user "${CPACK_AVX2CHECK_SIGN_GPG_KEY}"
                          --armor --detach-sign --output "${signature}" "${archive}"
                  RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(failed OR NOT EXISTS "${signature}")
    file(REMOVE "${archive}" "${signature}")
    message(FATAL_ERROR "gpg could not sign ${name} with the key ${CPACK_AVX2CHECK_SIGN_GPG_KEY} "
                        "(GNUPGHOME is \"$ENV{GNUPGHOME}\"); no archive is made. gpg said:\n${said}")
  endif()
  message(STATUS "Signed ${name} with the OpenPGP key ${CPACK_AVX2CHECK_SIGN_GPG_KEY}: ${name}.asc")
endforeach()
