# The build-time tools of a cross build (seal-config, embed-ui, stand-in-file) must run on the
# build machine. They are built from the same sources as a host sub-build in BUILD/host
# (cmake/host_tools), configured and built with the host's compilers as part of the cross build, so
# that `cmake --build` of the windows preset needs no separate host build. The cross build sees
# them as imported executables under their usual target names.
include(ExternalProject)

set(QUILL_HOST_TOOLS_DIR "${CMAKE_BINARY_DIR}/host")
set(QUILL_HOST_C_COMPILER gcc CACHE STRING "C compiler of the host sub-build that builds the build-time tools")
set(QUILL_HOST_CXX_COMPILER g++ CACHE STRING "C++ compiler of the host sub-build that builds the build-time tools")
set(quill_host_tools_names seal-config embed-ui stand-in-file)
set(quill_host_tools_files "")
foreach(tool IN LISTS quill_host_tools_names)
  list(APPEND quill_host_tools_files "${QUILL_HOST_TOOLS_DIR}/${tool}")
endforeach()

ExternalProject_Add(quill_host_tools_build
  SOURCE_DIR "${CMAKE_SOURCE_DIR}/cmake/host_tools"
  BINARY_DIR "${QUILL_HOST_TOOLS_DIR}"
  CMAKE_GENERATOR "${CMAKE_GENERATOR}"
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=${QUILL_HOST_C_COMPILER}
             -DCMAKE_CXX_COMPILER=${QUILL_HOST_CXX_COMPILER}
  BUILD_COMMAND "${CMAKE_COMMAND}" --build "${QUILL_HOST_TOOLS_DIR}" --target quill_host_tools
  INSTALL_COMMAND ""
  BUILD_ALWAYS TRUE
  BUILD_BYPRODUCTS ${quill_host_tools_files}
  USES_TERMINAL_BUILD TRUE)

foreach(tool IN LISTS quill_host_tools_names)
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION "${QUILL_HOST_TOOLS_DIR}/${tool}")
  add_dependencies(${tool} quill_host_tools_build)
endforeach()
