# launcher-invoke.exe under Wine against the reference server and the game status stand-in running
# natively. Both servers are tools of the build machine (OpenSSL, POSIX): they come from a Linux
# build of the same sources, by default the dev preset's. The server takes this build's
# development key and listens on the port this build sealed, the development port, hence its lock.
set(QUILL_HOST_PROGRAMS_DIR "${CMAKE_SOURCE_DIR}/build/dev" CACHE PATH
    "Linux build whose launcher-server and game-status-server the Windows program tests run natively")
quill_development_setup_test(NAME cli.windows_invoke_against_reference_server TIMEOUT 300 COST 500
  COMMAND "${CMAKE_CURRENT_LIST_DIR}/windows_invoke_test.sh"
          "${CMAKE_SOURCE_DIR}/scripts/wine-run.sh" "${CMAKE_BINARY_DIR}/wine-prefix" "$<TARGET_FILE:launcher-invoke>"
          "${QUILL_HOST_PROGRAMS_DIR}" "${QUILL_DEV_PRIVATE_KEY}" "${QUILL_ASSEMBLED_SERVER_DATA_WINDOWS}")
