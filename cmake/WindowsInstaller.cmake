# The Windows installer (packaging/windows/installer.nsi): QuillstoneLauncher.exe and
# launcher-invoke.exe stripped and Authenticode-signed (osslsigncode), then packed by makensis,
# which signs the uninstaller it writes and the installer itself. Output:
# BUILD/installer/QuillstoneLauncher-VERSION-setup.exe, the shipped programs in BUILD/installer/files.
#
# An operator passes a certificate: -DQUILL_CODE_SIGNING_PKCS12=cert.p12 and
# -DQUILL_CODE_SIGNING_PASSWORD_FILE=FILE (the PKCS#12 password as the file's only line). Without
# one, a throw-away self-signed certificate is generated into BUILD/installer/test-signing, where the
# tests find the certificate to check the signatures against.

set(QUILL_CODE_SIGNING_PKCS12 "" CACHE FILEPATH "PKCS#12 file with the code-signing certificate and key (empty: a throw-away test certificate)")
set(QUILL_CODE_SIGNING_PASSWORD_FILE "" CACHE FILEPATH "File holding the PKCS#12 file's password")

find_program(QUILL_MAKENSIS makensis)
find_program(QUILL_OSSLSIGNCODE osslsigncode)
if(NOT QUILL_MAKENSIS OR NOT QUILL_OSSLSIGNCODE)
  message(STATUS "No Windows installer: makensis or osslsigncode is missing (scripts/install-windows-deps.sh)")
  return()
endif()

set(quill_installer_dir "${CMAKE_BINARY_DIR}/installer")
set(quill_packaging_windows "${CMAKE_SOURCE_DIR}/packaging/windows")
if(QUILL_CODE_SIGNING_PKCS12)
  if(NOT QUILL_CODE_SIGNING_PASSWORD_FILE)
    message(FATAL_ERROR "QUILL_CODE_SIGNING_PKCS12 needs QUILL_CODE_SIGNING_PASSWORD_FILE")
  endif()
  set(quill_signing_p12 "${QUILL_CODE_SIGNING_PKCS12}")
  set(quill_signing_password "${QUILL_CODE_SIGNING_PASSWORD_FILE}")
else()
  set(QUILL_TEST_SIGNING_DIR "${quill_installer_dir}/test-signing")
  set(quill_signing_p12 "${QUILL_TEST_SIGNING_DIR}/signing.p12")
  set(quill_signing_password "${QUILL_TEST_SIGNING_DIR}/password")
  add_custom_command(
    OUTPUT "${quill_signing_p12}" "${quill_signing_password}" "${QUILL_TEST_SIGNING_DIR}/certificate.pem"
    COMMAND "${quill_packaging_windows}/make-test-certificate.sh" "${QUILL_TEST_SIGNING_DIR}"
    DEPENDS "${quill_packaging_windows}/make-test-certificate.sh"
    COMMENT "Generating a throw-away code-signing certificate"
    VERBATIM)
endif()

set(quill_sign "${quill_packaging_windows}/sign-program.sh")
set(quill_shipped_dir "${quill_installer_dir}/files")
set(quill_shipped "")
foreach(program QuillstoneLauncher launcher-invoke)
  set(shipped "${quill_shipped_dir}/${program}.exe")
  add_custom_command(
    OUTPUT "${shipped}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${quill_shipped_dir}"
    COMMAND "${CMAKE_STRIP}" --strip-all -o "${shipped}" "$<TARGET_FILE:${program}>"
    COMMAND "${quill_sign}" "${quill_signing_p12}" "${quill_signing_password}" "${shipped}"
    DEPENDS ${program} "${quill_signing_p12}" "${quill_sign}"
    COMMENT "Stripping and signing ${program}.exe"
    VERBATIM)
  list(APPEND quill_shipped "${shipped}")
endforeach()

set(QUILL_WINDOWS_INSTALLER "${quill_installer_dir}/QuillstoneLauncher-${QUILL_VERSION}-setup.exe")
set(quill_installer_icon "")
if(QUILL_LAUNCHER_ICO)
  set(quill_installer_icon "-DICON=${QUILL_LAUNCHER_ICO}")
endif()
add_custom_command(
  OUTPUT "${QUILL_WINDOWS_INSTALLER}"
  COMMAND "${QUILL_MAKENSIS}" -V2 -NOCD "-DVERSION=${QUILL_VERSION}" "-DPUBLISHER=${QUILL_PUBLISHER}"
          "-DFILES=${quill_shipped_dir}" "-DOUTFILE=${QUILL_WINDOWS_INSTALLER}"
          ${quill_installer_icon} "-DSIGN=${quill_sign} ${quill_signing_p12} ${quill_signing_password}"
          "${quill_packaging_windows}/installer.nsi"
  DEPENDS ${quill_shipped} "${quill_packaging_windows}/installer.nsi" "${quill_sign}" ${QUILL_LAUNCHER_ICO}
  WORKING_DIRECTORY "${quill_installer_dir}"
  COMMENT "Packing the Windows installer"
  VERBATIM)
add_custom_target(quill_windows_installer ALL DEPENDS "${QUILL_WINDOWS_INSTALLER}")
