# The Windows build's share of the suites (run under Wine), included by tests/CMakeLists.txt.
# Files that run the reference server or the image signer in-process stay Linux-only (both are
# tools of the build machine); files still written against POSIX calls join as they are ported.

quill_test(packet_tests packet/output_test.cpp packet/records_test.cpp)
# Not yet: server_pinger_tests (its fan-out cases against the in-process status stand-in time out
# under Wine).
