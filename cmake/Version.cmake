# The project's one version: project(VERSION) in the top CMakeLists.txt. Everything that names a
# version takes it from here: the code (quill::launcher_version(), generated source), the Windows
# programs' version resource (quill_version_resource), and the packages (cmake/Packaging.cmake,
# packaging/windows/installer.nsi through makensis's defines).

set(QUILL_VERSION "${PROJECT_VERSION}")
if(NOT QUILL_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "The version must be MAJOR.MINOR.PATCH, not '${QUILL_VERSION}'")
endif()
set(QUILL_VERSION_MAJOR "${CMAKE_MATCH_1}")
set(QUILL_VERSION_MINOR "${CMAKE_MATCH_2}")
set(QUILL_VERSION_PATCH "${CMAKE_MATCH_3}")

# Who publishes the programs: the Windows version resource, the installer's entry in the list of
# installed programs, the Debian package's maintainer field. An operator sets their own.
set(QUILL_PUBLISHER "Quillstone" CACHE STRING "Publisher named in the programs' version resource and the packages")
set(QUILL_MAINTAINER "Quillstone Launcher developers <launcher@quillstone.example>" CACHE STRING
    "Maintainer of the Debian package (name <address>)")

# The one generated source; configure_file rewrites it only when the version changes, so nothing
# else is compiled again.
set(quill_version_dir "${CMAKE_BINARY_DIR}/generated/version")
configure_file("${CMAKE_CURRENT_LIST_DIR}/templates/version.cpp.in" "${quill_version_dir}/version.cpp" @ONLY)
add_library(quill_version STATIC "${quill_version_dir}/version.cpp")
target_include_directories(quill_version PUBLIC "${CMAKE_SOURCE_DIR}/src")

# quill_version_resource(TARGET DESCRIPTION): gives a Windows program a version resource (file and
# product version, product name, publisher, description, original file name).
function(quill_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  set(QUILL_RESOURCE_DESCRIPTION "${description}")
  set(QUILL_RESOURCE_FILE_NAME "${target}.exe")
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(output_name)
    set(QUILL_RESOURCE_FILE_NAME "${output_name}.exe")
  endif()
  configure_file("${CMAKE_SOURCE_DIR}/cmake/templates/version.rc.in" "${quill_version_dir}/${target}.rc" @ONLY)
  target_sources(${target} PRIVATE "${quill_version_dir}/${target}.rc")
endfunction()
