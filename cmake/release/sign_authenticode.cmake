# Run by cpack once it has installed the release into its staging folder and
# before it makes the ZIP (CPACK_PRE_BUILD_SCRIPTS, set by signing.cmake):
# signs the staged executables (CPACK_AVX2CHECK_SIGN_EXES: avx2check.exe and
# avx2check-explain.exe) with osslsigncode, Authenticode with SHA-256, so that
# the ZIP holds the signed executables. An error here stops
# cpack before any archive is made, and takes away an earlier packing's ZIP,
# .sha256 and .asc in the package folder, which this packing was to replace.
#
# The signing time is the release's time (time.cmake), the one the
# archive's entries carry. With the same key the same commit then gives the
# same signed bytes, and osslsigncode remove-signature gives back the
# unsigned executable, byte for byte. A time-stamping server,
# when one is named, adds its own token, which differs from one run to the
# next.
#
# The key, the certificate and the password file are passed by path:
# osslsigncode reads them itself, and the password never appears on a
# command line.
foreach(staged IN LISTS CPACK_AVX2CHECK_SIGN_EXES)
  if(NOT EXISTS "${CPACK_TEMPORARY_DIRECTORY}/${staged}")
    message(FATAL_ERROR "there is no ${staged} to sign in ${CPACK_TEMPORARY_DIRECTORY}")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/time.cmake)
if(release_time STREQUAL "")
  message(FATAL_ERROR "avx2check.exe is signed with the release's time: ${release_time_problem}")
endif()
set(epoch ${release_time})

if(CPACK_AVX2CHECK_SIGN_FORM STREQUAL "pkcs12")
  set(key_args -pkcs12 "${CPACK_AVX2CHECK_SIGN_PKCS12}")
  set(key_name "${CPACK_AVX2CHECK_SIGN_PKCS12}")
elseif(CPACK_AVX2CHECK_SIGN_FORM STREQUAL "pkcs11")
  # A PKCS#11 URI parts its attributes with ";", which stays within the one
  # argument, not a list's separator.
  string(REPLACE ";" "\\;" token_key "${CPACK_AVX2CHECK_SIGN_PKCS11_KEY}")
  set(key_args -pkcs11module "${CPACK_AVX2CHECK_SIGN_PKCS11_MODULE}" -certs "${CPACK_AVX2CHECK_SIGN_CERT}" -key
               "${token_key}")
  set(key_name "${CPACK_AVX2CHECK_SIGN_PKCS11_KEY}")
else()
  set(key_args -certs "${CPACK_AVX2CHECK_SIGN_CERT}" -key "${CPACK_AVX2CHECK_SIGN_KEY}")
  set(key_name "${CPACK_AVX2CHECK_SIGN_KEY} and ${CPACK_AVX2CHECK_SIGN_CERT}")
endif()
if(CPACK_AVX2CHECK_SIGN_PASSWORD_FILE)
  list(APPEND key_args -readpass "${CPACK_AVX2CHECK_SIGN_PASSWORD_FILE}")
endif()
if(CPACK_AVX2CHECK_SIGN_TIMESTAMP_URL)
  list(APPEND key_args -ts "${CPACK_AVX2CHECK_SIGN_TIMESTAMP_URL}")
endif()

foreach(staged IN LISTS CPACK_AVX2CHECK_SIGN_EXES)
  set(exe "${CPACK_TEMPORARY_DIRECTORY}/${staged}")
  get_filename_component(exe_name "${staged}" NAME)
  # osslsigncode writes a new file, with a mode of its own: the signed file
  # takes the staged executable's place, and the mode an install gives it.
  set(signed "${exe}.signed")
  file(REMOVE "${signed}")
  execute_process(COMMAND "${CPACK_AVX2CHECK_OSSLSIGNCODE}" sign ${key_args} -h sha256 -time ${epoch} -in "${exe}"
                          -out "${signed}" RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(failed OR NOT EXISTS "${signed}")
    set(earlier "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip")
    file(REMOVE "${signed}" "${earlier}" "${earlier}.sha256" "${earlier}.asc")
    # and the winget and Scoop manifests of that ZIP (manifests.cmake)
    file(REMOVE_RECURSE "${CPACK_PACKAGE_DIRECTORY}/winget" "${CPACK_PACKAGE_DIRECTORY}/scoop")
    message(FATAL_ERROR "signing failed: osslsigncode could not sign ${exe_name} with ${key_name} "
                        "(a wrong password, an unreadable key, or a key that does not match the certificate?); "
                        "no archive is made. osslsigncode said:\n${said}")
  endif()
  file(RENAME "${signed}" "${exe}")
  file(CHMOD "${exe}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
       WORLD_EXECUTE)
  message(STATUS "Signed ${staged} (Authenticode, SHA-256, signing time ${epoch})")
endforeach()
