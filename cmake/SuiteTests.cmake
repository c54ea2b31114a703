# Run by ctest (cmake/TestDiscovery.cmake): lists a GoogleTest program's cases and writes one
# add_test per suite to a file.
#   quill_write_suite_tests(PROGRAM TESTS_FILE DISCOVERY_TIMEOUT WORKING_DIR EMULATOR cmd... PROPERTIES name value...)
function(quill_write_suite_tests program tests_file discovery_timeout working_dir)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "EMULATOR;PROPERTIES")
  execute_process(COMMAND ${arg_EMULATOR} "${program}" --gtest_list_tests
                  WORKING_DIRECTORY "${working_dir}" TIMEOUT ${discovery_timeout}
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "listing the tests of ${program} failed (${result}):\n${listing}\n${errors}")
  endif()
  # Suites start in the first column ("Suite." maybe followed by "  # TypeParam = ..."), their
  # cases are indented.
  string(REPLACE "\r" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite} 0)
    elseif(line MATCHES "^  [^ ]" AND suite)
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endif()
  endforeach()

  # The per-case time-out in the properties becomes one for the whole suite.
  set(timeout 120)
  set(properties "")
  set(name "")
  foreach(item IN LISTS arg_PROPERTIES)
    if(name STREQUAL "")
      set(name "${item}")
    else()
      if(name STREQUAL "TIMEOUT")
        set(timeout "${item}")
      else()
        string(APPEND properties " ${name} [==[${item}]==]")
      endif()
      set(name "")
    endif()
  endforeach()

  set(content "")
  string(REPLACE ";" "]==] [==[" command "[==[${arg_EMULATOR};${program}]==]")
  foreach(suite IN LISTS suites)
    math(EXPR suite_timeout "${timeout} * ${cases_${suite}}")
    string(APPEND content "add_test([==[${suite}.*]==] ${command} [==[--gtest_filter=${suite}.*]==])\n")
    string(APPEND content "set_tests_properties([==[${suite}.*]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==] "
                          "TIMEOUT ${suite_timeout}${properties})\n")
  endforeach()
  file(WRITE "${tests_file}" "${content}")
endfunction()
