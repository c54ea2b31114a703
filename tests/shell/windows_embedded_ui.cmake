# The embedded interface decoded under Wine by the Brotli decoder compiled from source, against
# the built files (the folder as Wine's Z: drive shows it; the Windows tests run only under Wine).
if(TARGET quill_embedded_ui)
  add_executable(embedded_ui_tests "${CMAKE_CURRENT_LIST_DIR}/embedded_ui_test.cpp")
  target_link_libraries(embedded_ui_tests PRIVATE quill_embedded_ui quill_test_paths GTest::gtest GTest::gtest_main)
  quill_discover_tests(embedded_ui_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()
