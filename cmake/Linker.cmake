# Links with mold when it is installed (scripts/install-deps.sh installs it): the debug builds'
# test programs carry tens of megabytes of debug information each, which GNU ld takes seconds to
# write and mold a fraction of that. -DQUILL_FAST_LINKER=OFF keeps the compiler's default linker.
# The Windows cross build keeps MinGW's own linker.
option(QUILL_FAST_LINKER "Link with mold when it is installed (Linux builds)" ON)

if(QUILL_FAST_LINKER AND NOT CMAKE_CROSSCOMPILING)
  find_program(QUILL_MOLD_COMMAND mold)
  if(QUILL_MOLD_COMMAND)
    add_link_options(-fuse-ld=mold)
    message(STATUS "Linker: ${QUILL_MOLD_COMMAND}")
  endif()
endif()
