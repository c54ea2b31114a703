# A launcher of this version updates itself to the next from an update image made the way the
# release command makes them (tests/cli/release_update_test.sh). The two headless launchers share
# every object but their version source: the next one's generated version.cpp comes before the
# libraries on its link line, so quill_version's is never pulled in.
function(quill_next_patch_version out_var)
  math(EXPR next_patch "${QUILL_VERSION_PATCH} + 1")
  set(${out_var} "${QUILL_VERSION_MAJOR}.${QUILL_VERSION_MINOR}.${next_patch}" PARENT_SCOPE)
endfunction()
quill_next_patch_version(quill_next_version)

function(quill_write_version_source path version)
  set(QUILL_VERSION "${version}")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/templates/version.cpp.in" "${path}" @ONLY)
endfunction()
set(quill_next_version_source "${CMAKE_CURRENT_BINARY_DIR}/next_version/version.cpp")
quill_write_version_source("${quill_next_version_source}" "${quill_next_version}")

add_library(quill_headless_launcher OBJECT "${CMAKE_CURRENT_SOURCE_DIR}/cli/headless_launcher.cpp")
target_link_libraries(quill_headless_launcher PUBLIC quill_core)
add_executable(headless-launcher $<TARGET_OBJECTS:quill_headless_launcher>)
target_link_libraries(headless-launcher PRIVATE quill_core)
add_executable(headless-launcher-next $<TARGET_OBJECTS:quill_headless_launcher> "${quill_next_version_source}")
target_include_directories(headless-launcher-next PRIVATE "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(headless-launcher-next PRIVATE quill_core)

# Under Wine in the Windows build: its launchers and keys, the build machine's server and signing
# tool (from QUILL_HOST_PROGRAMS_DIR, tests/cli/windows_cli.cmake).
if(WIN32)
  set(quill_update_test_name cli.windows_release_update_to_next_version)
  set(quill_update_test_server "${QUILL_HOST_PROGRAMS_DIR}/server/launcher-server")
  set(quill_update_test_sign "${QUILL_HOST_PROGRAMS_DIR}/tools/sign-launcher-image")
  set(quill_update_test_wine "${CMAKE_SOURCE_DIR}/scripts/wine-run.sh" "${CMAKE_BINARY_DIR}/wine-prefix")
else()
  set(quill_update_test_name cli.release_update_to_next_version)
  set(quill_update_test_server "$<TARGET_FILE:launcher-server>")
  set(quill_update_test_sign "$<TARGET_FILE:sign-launcher-image>")
  set(quill_update_test_wine "")
endif()
# Natively it needs the development port only (no hand-off channel): on a loopback of its own. Under
# Wine it takes the shared port's turns, as the other Wine programs on it do.
if(WIN32)
  set(quill_update_test_kind quill_development_setup_test)
else()
  set(quill_update_test_kind quill_private_loopback_test)
endif()
cmake_language(CALL ${quill_update_test_kind} NAME ${quill_update_test_name} TIMEOUT 120
  COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/cli/release_update_test.sh" "${CMAKE_SOURCE_DIR}/scripts/make-update-image.sh"
          "${quill_update_test_sign}" "${QUILL_DEV_UPDATE_SIGNING_KEY}" "${quill_update_test_server}" "${QUILL_DEV_PRIVATE_KEY}"
          "$<TARGET_FILE:headless-launcher>" "$<TARGET_FILE:headless-launcher-next>" "${QUILL_VERSION}" "${quill_next_version}"
          ${quill_update_test_wine})
