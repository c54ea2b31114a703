# The Debian package of the launcher server, quillstone-launcher-server, made by CPack the way the
# launcher's is (cmake/Packaging.cmake), from its own configuration: the server's install rules
# are component "server", which the launcher's package leaves out.
#
#   cpack --config BUILD/CPackServerConfig.cmake   → quillstone-launcher-server_VERSION_amd64.deb
#
# Depends on adduser (postinst) and procps (the unit's ExecReload runs /bin/kill) beside the
# libraries dpkg-shlibdeps finds. Installed: /usr/bin/launcher-server, the systemd unit, the sample configuration
# /etc/quillstone-launcher-server/server.toml (a conffile), the guide, copyright, changelog and
# manual page; postinst makes the service's user and its state folder.

set(quill_server_package_dir "${CMAKE_BINARY_DIR}/generated/server-package")
set(quill_server_package_sources "${CMAKE_SOURCE_DIR}/packaging/server")
file(READ "${QUILL_SETTINGS_DIR}/protocol.json" quill_server_protocol)
string(JSON QUILL_DEVELOPMENT_PORT GET "${quill_server_protocol}" connection port)
if(NOT QUILL_RELEASE_DATE_RFC2822)
  string(TIMESTAMP QUILL_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file("${quill_server_package_sources}/server.toml.in" "${quill_server_package_dir}/server.toml" @ONLY)
configure_file("${quill_server_package_sources}/changelog.in" "${quill_server_package_dir}/changelog" @ONLY)
configure_file("${quill_server_package_sources}/launcher-server.8.in" "${quill_server_package_dir}/launcher-server.8" @ONLY)
# Maintainer scripts with the modes dpkg wants.
foreach(script postinst conffiles)
  file(COPY "${quill_server_package_sources}/${script}" DESTINATION "${quill_server_package_dir}/control"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
file(CHMOD "${quill_server_package_dir}/control/conffiles" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

find_program(QUILL_GZIP_COMMAND gzip REQUIRED)
set(quill_server_gzipped "")
foreach(name changelog launcher-server.8)
  add_custom_command(
    OUTPUT "${quill_server_package_dir}/${name}.gz"
    COMMAND "${QUILL_GZIP_COMMAND}" -9 -n -f -k "${quill_server_package_dir}/${name}"
    DEPENDS "${quill_server_package_dir}/${name}"
    VERBATIM)
  list(APPEND quill_server_gzipped "${quill_server_package_dir}/${name}.gz")
endforeach()
add_custom_target(quill_server_package_documents ALL DEPENDS ${quill_server_gzipped})

install(PROGRAMS "$<TARGET_FILE:launcher-server>" DESTINATION usr/bin COMPONENT server)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/usr/bin/launcher-server\" COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT server)
install(FILES "${quill_server_package_sources}/quillstone-launcher-server.service" DESTINATION lib/systemd/system COMPONENT server)
install(FILES "${quill_server_package_dir}/server.toml" DESTINATION etc/quillstone-launcher-server COMPONENT server)
install(FILES "${quill_server_package_sources}/copyright" "${quill_server_package_dir}/changelog.gz"
              "${CMAKE_SOURCE_DIR}/docs/operating-the-server.md"
        DESTINATION usr/share/doc/quillstone-launcher-server COMPONENT server)
install(FILES "${quill_server_package_dir}/launcher-server.8.gz" DESTINATION usr/share/man/man8 COMPONENT server)

# The package's own CPack configuration, beside the launcher's CPackConfig.cmake.
set(quill_server_cpack_config [[
set(CPACK_GENERATOR "DEB")
set(CPACK_CMAKE_GENERATOR "@CMAKE_GENERATOR@")
set(CPACK_INSTALL_CMAKE_PROJECTS "@CMAKE_BINARY_DIR@;@PROJECT_NAME@;server;/")
set(CPACK_PACKAGE_NAME "quillstone-launcher-server")
set(CPACK_PACKAGE_VERSION "@QUILL_VERSION@")
set(CPACK_PACKAGE_VENDOR "@QUILL_PUBLISHER@")
set(CPACK_PACKAGE_DIRECTORY "@CMAKE_BINARY_DIR@/packages")
set(CPACK_PACKAGE_FILE_NAME "quillstone-launcher-server-@QUILL_VERSION@-Linux")
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
set(CPACK_INSTALL_PREFIX "/")
set(CPACK_SET_DESTDIR "OFF")
set(CPACK_STRIP_FILES "TRUE")
set(CPACK_SYSTEM_NAME "Linux")
set(CPACK_TOPLEVEL_TAG "Linux")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher server of the Quillstone game")
set(CPACK_PACKAGE_DESCRIPTION "The server the Quillstone launchers sign in against: players, sign-ins and
limits in SQLite or PostgreSQL, the game's builds and their files, game
sessions and the launcher's updates; a systemd service, several instances
behind a TCP balancer.")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "@QUILL_MAINTAINER@")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "@QUILL_HOMEPAGE@")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS "ON")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, procps")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION "TRUE")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "@quill_server_package_dir@/control/postinst;@quill_server_package_dir@/control/conffiles")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
set(CPACK_OUTPUT_CONFIG_FILE "@CMAKE_BINARY_DIR@/CPackServerConfig.cmake")
]])
if(NOT QUILL_HOMEPAGE)
  file(READ "${QUILL_SETTINGS_DIR}/app.json" quill_server_app_settings)
  string(JSON QUILL_HOMEPAGE GET "${quill_server_app_settings}" urls website)
endif()
string(CONFIGURE "${quill_server_cpack_config}" quill_server_cpack_config_text @ONLY)
file(WRITE "${CMAKE_BINARY_DIR}/CPackServerConfig.cmake" "${quill_server_cpack_config_text}")
