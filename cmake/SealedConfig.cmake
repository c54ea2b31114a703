# Seals the build's settings into generated source (see tools/seal_config). The server's public
# key comes from the settings folder when it holds one; otherwise a development key pair is
# generated into the build tree, where the reference server finds the private half.

set(QUILL_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set(QUILL_DEV_PRIVATE_KEY "${QUILL_GENERATED_DIR}/dev_server_private.pem")
file(MAKE_DIRECTORY "${QUILL_GENERATED_DIR}")

find_program(OPENSSL_COMMAND openssl REQUIRED)

# Sets OUT_PUBLIC to the public key the build uses: SETTINGS_FILE from the settings folder when it
# is there, else the public half of a 2048-bit pair generated into the build tree (PRIVATE_PEM).
function(quill_public_key OUT_PUBLIC SETTINGS_FILE PRIVATE_PEM GENERATED_PUBLIC)
  if(EXISTS "${QUILL_SETTINGS_DIR}/${SETTINGS_FILE}")
    set(${OUT_PUBLIC} "${QUILL_SETTINGS_DIR}/${SETTINGS_FILE}" PARENT_SCOPE)
    return()
  endif()
  add_custom_command(
    OUTPUT "${PRIVATE_PEM}" "${GENERATED_PUBLIC}"
    COMMAND "${OPENSSL_COMMAND}" genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "${PRIVATE_PEM}"
    COMMAND "${OPENSSL_COMMAND}" pkey -in "${PRIVATE_PEM}" -pubout -outform DER -out "${GENERATED_PUBLIC}"
    COMMENT "Generating the development key pair ${PRIVATE_PEM}"
    VERBATIM)
  set(${OUT_PUBLIC} "${GENERATED_PUBLIC}" PARENT_SCOPE)
endfunction()

quill_public_key(QUILL_SERVER_PUBLIC_KEY server_public_key.der "${QUILL_DEV_PRIVATE_KEY}"
                 "${QUILL_GENERATED_DIR}/dev_server_public_key.der")

# Launcher images offered as updates carry a signature that the launcher checks with this key
# before it saves or starts them. The operator's folder holds the public half as
# update_signing_key.der; the development build generates a pair (private half: build tree only).
set(QUILL_DEV_UPDATE_SIGNING_KEY "${QUILL_GENERATED_DIR}/dev_update_signing_private.pem")
quill_public_key(QUILL_UPDATE_SIGNING_PUBLIC_KEY update_signing_key.der "${QUILL_DEV_UPDATE_SIGNING_KEY}"
                 "${QUILL_GENERATED_DIR}/dev_update_signing_public.der")
add_custom_target(quill_dev_key DEPENDS "${QUILL_SERVER_PUBLIC_KEY}" "${QUILL_UPDATE_SIGNING_PUBLIC_KEY}")

if(NOT CMAKE_CROSSCOMPILING)
  add_executable(seal-config tools/seal_config/main.cpp)
  target_link_libraries(seal-config PRIVATE quill_base)
endif()  # cross builds run the Linux build's (cmake/HostTools.cmake)

# The Windows build's hidden texts that differ (hidden.windows.json: the named pipe, the .exe
# starter) replace those of hidden.json.
set(quill_hidden_system "")
set(quill_hidden_system_file "")
if(WIN32)
  set(quill_hidden_system windows)
  if(EXISTS "${QUILL_SETTINGS_DIR}/hidden.windows.json")
    set(quill_hidden_system_file "${QUILL_SETTINGS_DIR}/hidden.windows.json")
  endif()
endif()
add_custom_command(
  OUTPUT "${QUILL_GENERATED_DIR}/sealed_documents.cpp" "${QUILL_GENERATED_DIR}/quill_build_settings.hpp"
         "${QUILL_GENERATED_DIR}/quill_hidden_texts.hpp"
  COMMAND seal-config "${QUILL_SETTINGS_DIR}" "${QUILL_SERVER_PUBLIC_KEY}" "${QUILL_UPDATE_SIGNING_PUBLIC_KEY}"
          "${QUILL_GENERATED_DIR}" ${quill_hidden_system}
  DEPENDS seal-config "${QUILL_SETTINGS_DIR}/app.json" "${QUILL_SETTINGS_DIR}/protocol.json"
          "${QUILL_SETTINGS_DIR}/build.json" "${QUILL_SETTINGS_DIR}/hidden.json" ${quill_hidden_system_file}
          "${QUILL_SERVER_PUBLIC_KEY}" "${QUILL_UPDATE_SIGNING_PUBLIC_KEY}"
  COMMENT "Sealing the configuration documents"
  VERBATIM)

add_library(quill_sealed STATIC "${QUILL_GENERATED_DIR}/sealed_documents.cpp")
target_include_directories(quill_sealed PUBLIC "${QUILL_GENERATED_DIR}")
target_link_libraries(quill_sealed PUBLIC quill_base)
add_custom_target(quill_build_settings DEPENDS "${QUILL_GENERATED_DIR}/quill_build_settings.hpp"
                  "${QUILL_GENERATED_DIR}/quill_hidden_texts.hpp")
add_dependencies(quill_sealed quill_build_settings)

# The core depends on the generated header and the sealed documents; the launch reveals the
# hidden launch texts itself.
target_link_libraries(quill_core PUBLIC quill_sealed)
target_link_libraries(quill_startup PUBLIC quill_sealed)
