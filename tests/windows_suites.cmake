# The Windows build's share of the suites (run under Wine), included by tests/CMakeLists.txt.
# Files that run the reference server or the image signer in-process stay Linux-only (both are
# tools of the build machine); files still written against POSIX calls join as they are ported.

# The packet exchanges against scripted peers; the cases against the in-process reference server
# (packet/reference_server_test.cpp) stay in the Linux build.
target_sources(quill_tests PRIVATE packet/alive_test.cpp packet/launcher_test.cpp packet/auth_test.cpp
  packet/output_test.cpp packet/records_test.cpp packet/download_test.cpp)
target_sources(quill_tests PRIVATE server_pinger/status_wire_test.cpp server_pinger/ping_test.cpp)
target_link_libraries(quill_tests PRIVATE quill_game_status_server)

# The game launch with real processes on a hand-off named pipe: the starter stand-in
# (quill-starter.exe) and, where the Linux run starts shell scripts, a double program.
add_executable(starter_double startup/starter_double.cpp)
quill_test(startup_tests startup/launch_document_test.cpp startup/output_relay_test.cpp startup/start_game_test.cpp
  startup/start_game_command_test.cpp PROPERTIES RESOURCE_LOCK handoff_channel LABELS development_setup)
add_dependencies(quill_test_helpers quill-starter starter_double)
