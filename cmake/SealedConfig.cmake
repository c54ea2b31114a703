# Seals the build's settings into generated source (see tools/seal_config). The server's public
# key comes from the settings folder when it holds one; otherwise a development key pair is
# generated into the build tree, where the reference server finds the private half.

set(QUILL_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set(QUILL_DEV_PRIVATE_KEY "${QUILL_GENERATED_DIR}/dev_server_private.pem")
file(MAKE_DIRECTORY "${QUILL_GENERATED_DIR}")

find_program(OPENSSL_COMMAND openssl REQUIRED)

if(EXISTS "${QUILL_SETTINGS_DIR}/server_public_key.der")
  set(QUILL_SERVER_PUBLIC_KEY "${QUILL_SETTINGS_DIR}/server_public_key.der")
else()
  set(QUILL_SERVER_PUBLIC_KEY "${QUILL_GENERATED_DIR}/dev_server_public_key.der")
  add_custom_command(
    OUTPUT "${QUILL_DEV_PRIVATE_KEY}" "${QUILL_SERVER_PUBLIC_KEY}"
    COMMAND "${OPENSSL_COMMAND}" genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "${QUILL_DEV_PRIVATE_KEY}"
    COMMAND "${OPENSSL_COMMAND}" pkey -in "${QUILL_DEV_PRIVATE_KEY}" -pubout -outform DER -out "${QUILL_SERVER_PUBLIC_KEY}"
    COMMENT "Generating the development RSA key pair"
    VERBATIM)
endif()

# Launcher images offered as updates carry a signature that the launcher checks with this key
# before it saves or starts them. The operator's folder holds the public half as
# update_signing_key.der; the development build generates a pair (private half: build tree only).
set(QUILL_DEV_UPDATE_SIGNING_KEY "${QUILL_GENERATED_DIR}/dev_update_signing_private.pem")
if(EXISTS "${QUILL_SETTINGS_DIR}/update_signing_key.der")
  set(QUILL_UPDATE_SIGNING_PUBLIC_KEY "${QUILL_SETTINGS_DIR}/update_signing_key.der")
else()
  set(QUILL_UPDATE_SIGNING_PUBLIC_KEY "${QUILL_GENERATED_DIR}/dev_update_signing_public.der")
  add_custom_command(
    OUTPUT "${QUILL_DEV_UPDATE_SIGNING_KEY}" "${QUILL_UPDATE_SIGNING_PUBLIC_KEY}"
    COMMAND "${OPENSSL_COMMAND}" genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "${QUILL_DEV_UPDATE_SIGNING_KEY}"
    COMMAND "${OPENSSL_COMMAND}" pkey -in "${QUILL_DEV_UPDATE_SIGNING_KEY}" -pubout -outform DER
            -out "${QUILL_UPDATE_SIGNING_PUBLIC_KEY}"
    COMMENT "Generating the development update-signing key pair"
    VERBATIM)
endif()
add_custom_target(quill_dev_key DEPENDS "${QUILL_SERVER_PUBLIC_KEY}" "${QUILL_UPDATE_SIGNING_PUBLIC_KEY}")

add_executable(seal-config tools/seal_config/main.cpp)
target_link_libraries(seal-config PRIVATE quill_base)

add_custom_command(
  OUTPUT "${QUILL_GENERATED_DIR}/sealed_documents.cpp" "${QUILL_GENERATED_DIR}/quill_build_settings.hpp"
  COMMAND seal-config "${QUILL_SETTINGS_DIR}" "${QUILL_SERVER_PUBLIC_KEY}" "${QUILL_UPDATE_SIGNING_PUBLIC_KEY}"
          "${QUILL_GENERATED_DIR}"
  DEPENDS seal-config "${QUILL_SETTINGS_DIR}/app.json" "${QUILL_SETTINGS_DIR}/protocol.json"
          "${QUILL_SETTINGS_DIR}/build.json" "${QUILL_SERVER_PUBLIC_KEY}" "${QUILL_UPDATE_SIGNING_PUBLIC_KEY}"
  COMMENT "Sealing the configuration documents"
  VERBATIM)

add_library(quill_sealed STATIC "${QUILL_GENERATED_DIR}/sealed_documents.cpp")
target_include_directories(quill_sealed PUBLIC "${QUILL_GENERATED_DIR}")
target_link_libraries(quill_sealed PUBLIC quill_base)
add_custom_target(quill_build_settings DEPENDS "${QUILL_GENERATED_DIR}/quill_build_settings.hpp")
add_dependencies(quill_sealed quill_build_settings)

# The core depends on the generated header and the sealed documents.
target_link_libraries(quill_core PUBLIC quill_sealed)
