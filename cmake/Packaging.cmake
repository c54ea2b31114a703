# The Debian package (CPack's DEB generator) of the Linux build: `cmake --build BUILD --target
# package` writes BUILD/packages/quillstone-launcher_VERSION_amd64.deb. CPack rather than
# debhelper: it packages the build tree the test command has already built, where debhelper would
# configure and compile the whole project once more in a tree of its own; dpkg-shlibdeps works out
# the dependencies either way (CPACK_DEBIAN_PACKAGE_SHLIBDEPS). What debhelper would add by
# itself is done here: stripped programs, a copyright file, a compressed changelog and manual
# pages, directories 0755 whatever the umask.
#
# Installed under /usr: bin/quillstone-launcher (the window), bin/launcher-invoke, the desktop
# entry, the icon in the hicolor theme (cmake/AppIcons.cmake), the AppStream metainfo, the
# documentation. QUILL_APP_ID names the desktop entry, the icon and the metainfo.

set(QUILL_APP_ID "example.quillstone.launcher" CACHE STRING
    "Reverse-DNS identifier of the desktop entry, icon and AppStream metainfo")
set(QUILL_PACKAGE_NAME quillstone-launcher)

# The homepage is the operator's website link from the sealed settings.
file(READ "${QUILL_SETTINGS_DIR}/app.json" quill_app_settings)
string(JSON QUILL_HOMEPAGE GET "${quill_app_settings}" urls website)
# Dates of the release (SOURCE_DATE_EPOCH when set, so that a release can be made again byte for byte).
string(TIMESTAMP QUILL_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP quill_weekday "%a" UTC)
string(TIMESTAMP quill_month "%m" UTC)
string(REGEX REPLACE "^0" "" quill_month "${quill_month}")
math(EXPR quill_month_index "${quill_month} - 1")
set(quill_months "Jan;Feb;Mar;Apr;May;Jun;Jul;Aug;Sep;Oct;Nov;Dec")
list(GET quill_months ${quill_month_index} quill_month_name)
string(TIMESTAMP quill_day_time "%d ${quill_month_name} %Y %H:%M:%S" UTC)
set(QUILL_RELEASE_DATE_RFC2822 "${quill_weekday}, ${quill_day_time} +0000")

set(quill_package_dir "${CMAKE_BINARY_DIR}/generated/package")
set(quill_package_sources "${CMAKE_SOURCE_DIR}/packaging/linux")
configure_file("${quill_package_sources}/launcher.desktop.in" "${quill_package_dir}/${QUILL_APP_ID}.desktop" @ONLY)
configure_file("${quill_package_sources}/metainfo.xml.in" "${quill_package_dir}/${QUILL_APP_ID}.metainfo.xml" @ONLY)
configure_file("${quill_package_sources}/changelog.in" "${quill_package_dir}/changelog" @ONLY)
configure_file("${quill_package_sources}/quillstone-launcher.1.in" "${quill_package_dir}/quillstone-launcher.1" @ONLY)
configure_file("${quill_package_sources}/launcher-invoke.1.in" "${quill_package_dir}/launcher-invoke.1" @ONLY)

# Compressed as Debian wants them: gzip -9, no name or time stamp inside.
find_program(QUILL_GZIP_COMMAND gzip REQUIRED)
set(quill_gzipped "")
foreach(name changelog quillstone-launcher.1 launcher-invoke.1)
  add_custom_command(
    OUTPUT "${quill_package_dir}/${name}.gz"
    COMMAND "${QUILL_GZIP_COMMAND}" -9 -n -f -k "${quill_package_dir}/${name}"
    DEPENDS "${quill_package_dir}/${name}"
    VERBATIM)
  list(APPEND quill_gzipped "${quill_package_dir}/${name}.gz")
endforeach()
add_custom_target(quill_package_documents ALL DEPENDS ${quill_gzipped})

include("${CMAKE_CURRENT_LIST_DIR}/AppIcons.cmake")
set(quill_icon_sizes 48 128 256 512)
quill_logo_pngs(quill_icon_pngs "${QUILL_ICON_DIR}/png" ${quill_icon_sizes})
quill_square_logo(quill_square_svg)
add_custom_target(quill_package_icons ALL DEPENDS ${quill_icon_pngs})

# The programs under the names a Debian system expects, stripped when CPack asks for it (install
# rules of PROGRAMS are not stripped by CMake itself).
install(PROGRAMS "$<TARGET_FILE:QuillstoneLauncher>" DESTINATION bin RENAME quillstone-launcher)
install(PROGRAMS "$<TARGET_FILE:launcher-invoke>" DESTINATION bin)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program quillstone-launcher launcher-invoke)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/\${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
install(FILES "${quill_package_dir}/${QUILL_APP_ID}.desktop" DESTINATION share/applications)
install(FILES "${quill_package_dir}/${QUILL_APP_ID}.metainfo.xml" DESTINATION share/metainfo)
foreach(size IN LISTS quill_icon_sizes)
  install(FILES "${QUILL_ICON_DIR}/png/${size}.png" DESTINATION "share/icons/hicolor/${size}x${size}/apps"
          RENAME "${QUILL_APP_ID}.png")
endforeach()
install(FILES "${quill_square_svg}" DESTINATION share/icons/hicolor/scalable/apps RENAME "${QUILL_APP_ID}.svg")
install(FILES "${quill_package_sources}/copyright" "${quill_package_dir}/changelog.gz"
        DESTINATION "share/doc/${QUILL_PACKAGE_NAME}")
install(FILES "${quill_package_dir}/quillstone-launcher.1.gz" "${quill_package_dir}/launcher-invoke.1.gz"
        DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${QUILL_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${QUILL_VERSION}")
set(CPACK_PACKAGE_VENDOR "${QUILL_PUBLISHER}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher of the Quillstone game")
# CPack puts the summary first; this is the extended description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A player signs in against the operators' launcher server, chooses one of the
game's builds, lets the launcher check its files and download what is
missing, sees the status of the game servers, and starts the game.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILL_MAINTAINER}")
# Not "games": that section is for packages with programs in /usr/games, and the launcher is no game.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUILL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Only the install rules above (component Unspecified): the launcher server's are its own package's
# (cmake/ServerPackaging.cmake), and the build's other programs install nothing.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
include(CPack)
