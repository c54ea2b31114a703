# Builds the interface (Vite) into the build tree and compresses it into a table compiled into the
# executable (tools/embed_ui).

find_program(NPM_COMMAND npm REQUIRED)
set(QUILL_UI_DIR "${CMAKE_SOURCE_DIR}/ui")
set(QUILL_UI_DIST "${CMAKE_BINARY_DIR}/ui-dist")
file(GLOB_RECURSE QUILL_UI_INPUTS CONFIGURE_DEPENDS "${QUILL_UI_DIR}/src/*" "${QUILL_UI_DIR}/scripts/*")
list(APPEND QUILL_UI_INPUTS "${QUILL_UI_DIR}/index.html" "${QUILL_UI_DIR}/package.json" "${QUILL_UI_DIR}/package-lock.json"
     "${QUILL_UI_DIR}/vite.config.ts" "${QUILL_UI_DIR}/tsconfig.json")

add_custom_command(
  OUTPUT "${QUILL_UI_DIST}/index.html"
  COMMAND "${CMAKE_SOURCE_DIR}/scripts/build-ui.sh" "${QUILL_UI_DIST}"
  DEPENDS ${QUILL_UI_INPUTS} "${CMAKE_SOURCE_DIR}/scripts/build-ui.sh"
  COMMENT "Building the interface"
  VERBATIM)

if(NOT CMAKE_CROSSCOMPILING)
  add_executable(embed-ui tools/embed_ui/main.cpp)
  target_link_libraries(embed-ui PRIVATE PkgConfig::BROTLI)
endif()  # cross builds run the Linux build's (cmake/HostTools.cmake)

add_custom_command(
  OUTPUT "${QUILL_GENERATED_DIR}/embedded_ui.cpp"
  COMMAND embed-ui "${QUILL_UI_DIST}" "${QUILL_GENERATED_DIR}/embedded_ui.cpp"
  DEPENDS embed-ui "${QUILL_UI_DIST}/index.html" ${QUILL_UI_INPUTS}
  COMMENT "Embedding the interface"
  VERBATIM)

add_library(quill_embedded_ui STATIC "${QUILL_GENERATED_DIR}/embedded_ui.cpp")
target_link_libraries(quill_embedded_ui PUBLIC quill_shell_core)
