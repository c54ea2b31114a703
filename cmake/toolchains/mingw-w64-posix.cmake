# Cross build for Windows x86-64 with Debian's MinGW-w64, posix-thread variant (the win32 variant
# has no std::thread, std::mutex or std::future). Test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILL_MINGW_PREFIX}-windres)
# LLVM's archiver when it is installed: GNU ar's symbol index of the MinGW objects (tens of
# thousands of symbols in many sections) took 15 to 18 s per library, llvm-ar's takes a fraction of
# a second. Both linkers read its archives. -DQUILL_WINDOWS_LLVM_AR=OFF keeps GNU ar.
option(QUILL_WINDOWS_LLVM_AR "Archive the Windows libraries with llvm-ar when it is installed" ON)
find_program(QUILL_LLVM_AR_COMMAND llvm-ar)
find_program(QUILL_LLVM_RANLIB_COMMAND llvm-ranlib)
if(QUILL_WINDOWS_LLVM_AR AND QUILL_LLVM_AR_COMMAND AND QUILL_LLVM_RANLIB_COMMAND)
  set(CMAKE_AR ${QUILL_LLVM_AR_COMMAND} CACHE FILEPATH "")
  set(CMAKE_RANLIB ${QUILL_LLVM_RANLIB_COMMAND} CACHE FILEPATH "")
else()
  set(CMAKE_AR ${QUILL_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
  set(CMAKE_RANLIB ${QUILL_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")
endif()

# Only the MinGW tree for headers and libraries (never the host's /usr/include); programs such as
# openssl and wine come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: no libstdc++/libgcc/winpthread DLLs beside them. With -static, GCC 12
# emits std::type_info::operator== both inline and in libstdc++ (GCC bug 110572), hence
# --allow-multiple-definition.
set(quill_mingw_link_flags "-static -static-libgcc -static-libstdc++ -Wl,--allow-multiple-definition")
# lld links in a fraction of GNU ld's time (mingw-link-with-lld.sh says why through a wrapper);
# -DQUILL_WINDOWS_LLD=OFF keeps GNU ld.
option(QUILL_WINDOWS_LLD "Link the Windows programs with lld (ld.lld) when it is installed" ON)
find_program(QUILL_LLD_COMMAND ld.lld)
if(QUILL_WINDOWS_LLD AND QUILL_LLD_COMMAND)
  string(APPEND quill_mingw_link_flags " -wrapper ${CMAKE_CURRENT_LIST_DIR}/mingw-link-with-lld.sh")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${quill_mingw_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${quill_mingw_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${quill_mingw_link_flags}")

# Wine as the test emulator: cmake/WindowsBuild.cmake.
