# Signed releases, off unless asked for (see doc/platforms.md). Included by
# cmake/package/cpack.cmake before CPack, once the release archive's own
# settings are made.
#
# Reads: the AVX2CHECK_SIGN_* options (declared in the top CMakeLists.txt).
# Sets: CPACK_AVX2CHECK_* for the signing scripts beside this file, and
# appends them to CPACK_PRE_BUILD_SCRIPTS and CPACK_POST_BUILD_SCRIPTS; the
# cache variables AVX2CHECK_OSSLSIGNCODE and AVX2CHECK_GPG, where the signing
# tools were found. Fails when the options do not make one way of signing.
#
# Every option names a file or a key, never a secret: the key, the
# certificate and the password stay where they are, and the signing tools
# read them while cpack runs. Nothing of them is copied into the build
# folder, the cache or CPackConfig.cmake, which hold their paths alone.
#
# Authenticode (the Windows build): bin/avx2check.exe is signed in CPack's
# staging folder, before the ZIP is made, by sign_authenticode.cmake.
# One of three forms of key:
#   AVX2CHECK_SIGN_CERT + AVX2CHECK_SIGN_KEY             PEM certificate chain and private key
#   AVX2CHECK_SIGN_PKCS12 + AVX2CHECK_SIGN_PASSWORD_FILE a PKCS#12 bundle and its password
#   AVX2CHECK_SIGN_CERT + AVX2CHECK_SIGN_PKCS11_MODULE + AVX2CHECK_SIGN_PKCS11_KEY
#                                                        a key on a token or hardware module
# AVX2CHECK_SIGN_PASSWORD_FILE also unlocks an encrypted PEM key, or gives a
# token's PIN.
#
# OpenPGP (any build): with AVX2CHECK_SIGN_GPG_KEY, each archive cpack makes
# gets a detached, armored signature beside it, <archive>.asc, made by
# sign_openpgp.cmake once the archive has its final bytes.
set(authenticode_form "")
if(AVX2CHECK_SIGN_PKCS12)
  if(AVX2CHECK_SIGN_CERT OR AVX2CHECK_SIGN_KEY OR AVX2CHECK_SIGN_PKCS11_MODULE OR AVX2CHECK_SIGN_PKCS11_KEY)
    message(FATAL_ERROR "AVX2CHECK_SIGN_PKCS12 holds the certificate and the key: "
                        "give no AVX2CHECK_SIGN_CERT, AVX2CHECK_SIGN_KEY or AVX2CHECK_SIGN_PKCS11_* with it")
  endif()
  if(NOT AVX2CHECK_SIGN_PASSWORD_FILE)
    message(FATAL_ERROR "AVX2CHECK_SIGN_PKCS12 needs AVX2CHECK_SIGN_PASSWORD_FILE, the file that holds its password")
  endif()
  set(authenticode_form pkcs12)
elseif(AVX2CHECK_SIGN_PKCS11_MODULE OR AVX2CHECK_SIGN_PKCS11_KEY)
  if(NOT (AVX2CHECK_SIGN_PKCS11_MODULE AND AVX2CHECK_SIGN_PKCS11_KEY AND AVX2CHECK_SIGN_CERT)
     OR AVX2CHECK_SIGN_KEY)
    message(FATAL_ERROR "a key on a PKCS#11 token takes AVX2CHECK_SIGN_PKCS11_MODULE, AVX2CHECK_SIGN_PKCS11_KEY "
                        "and AVX2CHECK_SIGN_CERT, and no AVX2CHECK_SIGN_KEY")
  endif()
  set(authenticode_form pkcs11)
elseif(AVX2CHECK_SIGN_CERT OR AVX2CHECK_SIGN_KEY)
  if(NOT (AVX2CHECK_SIGN_CERT AND AVX2CHECK_SIGN_KEY))
    message(FATAL_ERROR "Authenticode signing with PEM files takes both AVX2CHECK_SIGN_CERT and AVX2CHECK_SIGN_KEY")
  endif()
  set(authenticode_form pem)
elseif(AVX2CHECK_SIGN_PASSWORD_FILE OR AVX2CHECK_SIGN_TIMESTAMP_URL)
  message(FATAL_ERROR "AVX2CHECK_SIGN_PASSWORD_FILE and AVX2CHECK_SIGN_TIMESTAMP_URL go with a signing key: "
                      "AVX2CHECK_SIGN_PKCS12, AVX2CHECK_SIGN_CERT and AVX2CHECK_SIGN_KEY, or a PKCS#11 key")
endif()

if(authenticode_form)
  if(NOT WIN32)
    message(FATAL_ERROR "Authenticode signs Windows executables: the AVX2CHECK_SIGN_* key options are for "
                        "the windows preset (AVX2CHECK_SIGN_GPG_KEY signs the archives of any build)")
  endif()
  find_program(AVX2CHECK_OSSLSIGNCODE osslsigncode DOC "osslsigncode, which signs avx2check.exe")
  if(NOT AVX2CHECK_OSSLSIGNCODE)
    message(FATAL_ERROR "Authenticode signing needs osslsigncode (Debian: osslsigncode)")
  endif()
  set(CPACK_AVX2CHECK_OSSLSIGNCODE ${AVX2CHECK_OSSLSIGNCODE})
  set(CPACK_AVX2CHECK_SIGN_FORM ${authenticode_form})
  foreach(option CERT KEY PKCS12 PASSWORD_FILE PKCS11_MODULE PKCS11_KEY TIMESTAMP_URL)
    set(CPACK_AVX2CHECK_SIGN_${option} "${AVX2CHECK_SIGN_${option}}")
  endforeach()
  # The executables' places in the staging folder, as installed.
  set(CPACK_AVX2CHECK_SIGN_EXES ${CMAKE_INSTALL_BINDIR}/avx2check${CMAKE_EXECUTABLE_SUFFIX}
                                ${CMAKE_INSTALL_BINDIR}/avx2check-explain${CMAKE_EXECUTABLE_SUFFIX})
  list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/sign_authenticode.cmake)
endif()

if(AVX2CHECK_SIGN_GPG_KEY)
  find_program(AVX2CHECK_GPG NAMES gpg gpg2 DOC "GnuPG, which signs the release archives")
  if(NOT AVX2CHECK_GPG)
    message(FATAL_ERROR "AVX2CHECK_SIGN_GPG_KEY needs GnuPG's gpg (Debian: gnupg)")
  endif()
  set(CPACK_AVX2CHECK_GPG ${AVX2CHECK_GPG})
  set(CPACK_AVX2CHECK_SIGN_GPG_KEY "${AVX2CHECK_SIGN_GPG_KEY}")
  # After archive.cmake, so that the signature covers the bytes that are
  # shipped.
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/sign_openpgp.cmake)
endif()
