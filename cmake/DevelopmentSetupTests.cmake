# Tests that run programs against the development setup: the reference server on the port this
# build sealed, and the hand-off channel at its sealed path. Both are one per machine.
#
# - They carry the label development_setup. The test command runs them in turn, in a ctest of their
#   own (longest first), beside a second ctest for the rest; a single ctest run keeps them apart by
#   RESOURCE_LOCK.
# - Between processes (a second test command on the same machine, a benchmark) they queue at a
#   lock file named after the port, QUILL_DEVELOPMENT_PORT_LOCK: the test's command runs under
#   flock.
# - startup_tests serve the sealed hand-off channel themselves: they carry the label and take the
#   channel's turn too.

file(READ "${QUILL_SETTINGS_DIR}/protocol.json" quill_protocol_settings)
string(JSON QUILL_DEVELOPMENT_PORT GET "${quill_protocol_settings}" connection port)
set(QUILL_DEVELOPMENT_PORT_LOCK "/tmp/quill-port-${QUILL_DEVELOPMENT_PORT}.lock")
find_program(QUILL_FLOCK_COMMAND flock REQUIRED)

# quill_development_setup_test(NAME name COMMAND command... [TIMEOUT seconds] [COST cost]): add_test
# with the command run under the port lock and the turns above. COST orders the long tests first.
function(quill_development_setup_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT;COST" "COMMAND")
  # -o: the command does not get the lock's descriptor, so what it leaves running (a persistent
  # wineserver, say) never holds the port for the next test.
  add_test(NAME ${arg_NAME} COMMAND "${QUILL_FLOCK_COMMAND}" -o "${QUILL_DEVELOPMENT_PORT_LOCK}" ${arg_COMMAND})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  if(NOT arg_COST)
    set(arg_COST 100)
  endif()
  set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT} COST ${arg_COST}
                       RESOURCE_LOCK "launcher_port;handoff_channel" LABELS development_setup)
endfunction()

# quill_private_loopback_test(NAME name COMMAND command... [TIMEOUT seconds]): a test on the
# development port that needs no hand-off channel (most of them mostly wait), run with a loopback
# of its own (scripts/private-loopback.sh; on a system without namespaces, under the port lock
# instead). It takes no turn on the shared port; label private_loopback (the test command runs
# these beside both other lanes).
function(quill_private_loopback_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT" "COMMAND")
  add_test(NAME ${arg_NAME} COMMAND "${PROJECT_SOURCE_DIR}/scripts/private-loopback.sh" "${QUILL_DEVELOPMENT_PORT_LOCK}"
                                    ${arg_COMMAND})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS private_loopback)
endfunction()
