# The build-time tools of a cross build (seal-config, embed-ui, stand-in-file) must run on the
# build machine. The cross build sees them as imported executables under their usual target names,
# taken from one of two places:
#
# - a Linux build of the same tree, QUILL_HOST_TOOLS_BUILD (default build/dev, which the test
#   command builds first): the cross build asks it to bring the three tools up to date (a no-op when
#   they are) and runs them from there;
# - otherwise a host sub-build of their own in BUILD/host (cmake/host_tools), configured and built
#   with the host's compilers as part of the cross build, so that the windows preset needs no other
#   build first.
set(QUILL_HOST_TOOLS_BUILD "${CMAKE_SOURCE_DIR}/build/dev" CACHE PATH
    "Linux build of this tree whose build-time tools the cross build runs (a host sub-build of its own when it is not configured)")

set(quill_host_tools_names seal-config embed-ui stand-in-file)
if(EXISTS "${QUILL_HOST_TOOLS_BUILD}/CMakeCache.txt")
  set(quill_host_tools_files "${QUILL_HOST_TOOLS_BUILD}/seal-config" "${QUILL_HOST_TOOLS_BUILD}/embed-ui"
      "${QUILL_HOST_TOOLS_BUILD}/tools/stand-in-file")
  add_custom_target(quill_host_tools_build
    COMMAND "${CMAKE_COMMAND}" --build "${QUILL_HOST_TOOLS_BUILD}" --target ${quill_host_tools_names}
    BYPRODUCTS ${quill_host_tools_files}
    COMMENT "Bringing the build-time tools of ${QUILL_HOST_TOOLS_BUILD} up to date"
    USES_TERMINAL
    VERBATIM)
  message(STATUS "Build-time tools: from ${QUILL_HOST_TOOLS_BUILD}")
else()
  include(ExternalProject)
  set(quill_host_tools_dir "${CMAKE_BINARY_DIR}/host")
  set(QUILL_HOST_C_COMPILER gcc CACHE STRING "C compiler of the host sub-build that builds the build-time tools")
  set(QUILL_HOST_CXX_COMPILER g++ CACHE STRING "C++ compiler of the host sub-build that builds the build-time tools")
  set(quill_host_tools_files "${quill_host_tools_dir}/seal-config" "${quill_host_tools_dir}/embed-ui"
      "${quill_host_tools_dir}/stand-in-file")
  ExternalProject_Add(quill_host_tools_build
    SOURCE_DIR "${CMAKE_SOURCE_DIR}/cmake/host_tools"
    BINARY_DIR "${quill_host_tools_dir}"
    CMAKE_GENERATOR "${CMAKE_GENERATOR}"
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=${QUILL_HOST_C_COMPILER}
               -DCMAKE_CXX_COMPILER=${QUILL_HOST_CXX_COMPILER}
    BUILD_COMMAND "${CMAKE_COMMAND}" --build "${quill_host_tools_dir}" --target quill_host_tools
    INSTALL_COMMAND ""
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS ${quill_host_tools_files}
    USES_TERMINAL_BUILD TRUE)
  message(STATUS "Build-time tools: a host sub-build in ${quill_host_tools_dir}")
endif()

foreach(tool file IN ZIP_LISTS quill_host_tools_names quill_host_tools_files)
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION "${file}")
  add_dependencies(${tool} quill_host_tools_build)
endforeach()
