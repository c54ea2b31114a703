# What the Windows cross build (toolchain cmake/toolchains/mingw-w64-posix.cmake) uses in place of
# the Linux build's system libraries: the MinGW tree's own libraries, nlohmann/json's headers
# through a folder of their own (never the host's /usr/include), Brotli's decoder and GoogleTest
# compiled from source, the build-time tools from the developer build (or a host sub-build), and Wine to run the tests.

set(QUILL_WINDOWS_DEPS_DIR "${CMAKE_SOURCE_DIR}/build/windows-deps" CACHE PATH
    "Folder where scripts/install-windows-deps.sh put the Brotli sources")

find_package(Threads REQUIRED)

# <windows.h> without the old <winsock.h> and the rarely used headers: each file includes what it
# uses, and Winsock 2 may follow <windows.h> in a unity batch.
add_compile_definitions(WIN32_LEAN_AND_MEAN)

# nlohmann/json: header-only; only its own folder is put on the include path.
set(quill_json_include "${CMAKE_BINARY_DIR}/json-include")
file(MAKE_DIRECTORY "${quill_json_include}")
if(NOT EXISTS "${quill_json_include}/nlohmann")
  if(NOT EXISTS /usr/include/nlohmann/json.hpp)
    message(FATAL_ERROR "nlohmann/json is missing: run scripts/install-windows-deps.sh")
  endif()
  file(CREATE_LINK /usr/include/nlohmann "${quill_json_include}/nlohmann" SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${quill_json_include}")

# Brotli's decoder from Debian's source package (the Linux build links the system's libbrotlidec
# through pkg-config under the same target name).
set(quill_brotli_dir "${QUILL_WINDOWS_DEPS_DIR}/brotli/c")
if(NOT EXISTS "${quill_brotli_dir}/include/brotli/decode.h")
  message(FATAL_ERROR "No Brotli sources in ${QUILL_WINDOWS_DEPS_DIR}/brotli: run scripts/install-windows-deps.sh")
endif()
file(GLOB quill_brotli_sources "${quill_brotli_dir}/common/*.c" "${quill_brotli_dir}/dec/*.c")
add_library(quill_brotli_dec STATIC ${quill_brotli_sources})
target_include_directories(quill_brotli_dec SYSTEM PUBLIC "${quill_brotli_dir}/include")
target_compile_options(quill_brotli_dec PRIVATE -w)
add_library(PkgConfig::BROTLI ALIAS quill_brotli_dec)

# The build-time tools run on the build machine.
include("${CMAKE_CURRENT_LIST_DIR}/HostTools.cmake")

if(QUILL_BUILD_TESTS)
  # GoogleTest cross-built from Debian's sources; find_package(GTest) then finds these targets.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake"
       "# GoogleTest is part of this build (cmake/WindowsBuild.cmake).\n")
  file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config-version.cmake"
       "set(PACKAGE_VERSION 1.12.1)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")

  # Tests run under Wine in the build's own prefix (scripts/wine-run.sh); test discovery runs them
  # when ctest starts, not at build time.
  find_program(QUILL_WINE_COMMAND NAMES wine wine64 REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/scripts/wine-run.sh;${CMAKE_BINARY_DIR}/wine-prefix")
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
