# quill_discover_tests(TARGET [DISCOVERY_TIMEOUT seconds] [PROPERTIES name value...]): the GoogleTest
# cases of TARGET as CTest tests, found when ctest starts.
#
# Natively one CTest test per case (gtest_discover_tests). Under an emulator (the Windows build's
# tests under Wine) one per suite instead: every run starts Wine's processes for the program, about
# half a second, more than most cases take, and a suite's cases are what is worth a line of its
# own. A suite's test is named "Suite.*"; its time-out is TIMEOUT (default 120) for each case.
function(quill_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DISCOVERY_TIMEOUT" "PROPERTIES")
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 30)
  endif()
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT ${arg_DISCOVERY_TIMEOUT} PROPERTIES ${arg_PROPERTIES})
    return()
  endif()
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  # The properties as a list literal in the generated file (values here carry no brackets).
  string(REPLACE ";" "]==] [==[" properties "[==[${arg_PROPERTIES}]==]")
  string(REPLACE ";" "]==] [==[" emulator "[==[${CMAKE_CROSSCOMPILING_EMULATOR}]==]")
  file(GENERATE OUTPUT "${include_file}" CONTENT "set(program [==[$<TARGET_FILE:${target}>]==])
set(tests_file [==[${tests_file}]==])
if(EXISTS \"\${program}\")
  if(NOT EXISTS \"\${tests_file}\" OR NOT \"\${tests_file}\" IS_NEWER_THAN \"\${program}\")
    include([==[${CMAKE_SOURCE_DIR}/cmake/SuiteTests.cmake]==])
    quill_write_suite_tests(\"\${program}\" \"\${tests_file}\" ${arg_DISCOVERY_TIMEOUT}
      [==[$<TARGET_FILE_DIR:${target}>]==] EMULATOR ${emulator} PROPERTIES ${properties})
  endif()
  include(\"\${tests_file}\")
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
