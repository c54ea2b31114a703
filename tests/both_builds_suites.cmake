# Suites that both builds run (the Windows one under Wine), included by tests/CMakeLists.txt before
# it turns to the Linux-only suites. POSIX-only cases inside them are left out of the Windows build
# by the files themselves; what needs the image signer (a tool of the build machine) stays Linux-only.

target_sources(quill_tests PRIVATE commands/command_test.cpp commands/table_test.cpp commands/store_commands_test.cpp
  commands/sign_in_commands_test.cpp commands/file_commands_test.cpp commands/download_commands_test.cpp)
# The file commands on real temporary trees (pinned files; on Linux also links, pipes and /dev/shm as
# a second file system).
target_sources(quill_tests PRIVATE rest/move_tree_test.cpp rest/delete_tree_test.cpp rest/disk_and_memory_test.cpp
  rest/default_game_dir_test.cpp rest/verify_build_test.cpp rest/folder_links_test.cpp rest/folder_test.cpp rest/parallel_pool_test.cpp)

# The persistent store; its crash test kills a stand-in writer (store_writer) at random moments.
add_executable(store_writer manager/store_writer.cpp)
target_link_libraries(store_writer PRIVATE quill_core)
target_include_directories(store_writer PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
# Needs none of the shared support's peers: only the core, the helper-process support and GoogleTest.
add_executable(manager_tests manager/persistent_store_test.cpp manager/crash_safety_test.cpp support/helper_process.cpp)
target_link_libraries(manager_tests PRIVATE quill_core GTest::gtest GTest::gtest_main)
target_include_directories(manager_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
# The crash test kills a writer up to 200 times: a high cost starts the suite early, beside the rest.
quill_discover_tests(manager_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 180 COST 300)
add_dependencies(quill_test_helpers store_writer)
target_compile_definitions(manager_tests PRIVATE QUILL_STORE_WRITER="$<TARGET_FILE_NAME:store_writer>")

# The self-replacement runs a stand-in launcher (the probe) as real separate processes. The tests
# find their helper programs by name beside themselves.
add_executable(update_probe util/update_probe.cpp)
target_link_libraries(update_probe PRIVATE quill_core)
target_sources(quill_tests PRIVATE util/self_update_test.cpp support/helper_process.cpp)
if(NOT WIN32)
  # Signed launcher images come from the image signer, which only the build machine runs.
  target_sources(quill_tests PRIVATE util/self_update_signed_test.cpp util/launcher_image_test.cpp)
endif()
add_dependencies(quill_test_helpers update_probe)
target_compile_definitions(quill_tests PRIVATE QUILL_UPDATE_PROBE="$<TARGET_FILE_NAME:update_probe>")
