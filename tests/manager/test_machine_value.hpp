#pragma once
// The machine value the test stores are keyed with, for the tests and store_writer alike: the
// test's own file here; on Windows, where the launcher reads the registry, the system's own machine
// value (a test may not write below HKEY_LOCAL_MACHINE).

#include <filesystem>

#include "platform/machine_value.hpp"

namespace quill::test {

inline platform::MachineValueSource test_machine_value(const std::filesystem::path& file) {
#ifdef _WIN32
    (void)file;
    return {.file = {}, .registry_sub_key = "SOFTWARE\\Microsoft\\Cryptography", .registry_value_name = "MachineGuid"};
#else
    return {.file = file, .registry_sub_key = {}, .registry_value_name = {}};
#endif
}

}  // namespace quill::test
