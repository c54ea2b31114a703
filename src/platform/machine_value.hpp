#pragma once
// A text that differs between machines and stays the same across runs and restarts: the
// machine's identifier.

#include <expected>
#include <filesystem>
#include <string>

#include "common/error.hpp"

namespace quill::platform {

// Where the value is read. Each system uses its own members: Windows a string value under
// HKEY_LOCAL_MACHINE (`registry_sub_key`, `registry_value_name`); here the machine identifier file.
struct MachineValueSource {
    std::filesystem::path file;
    std::string registry_sub_key;
    std::string registry_value_name;
};

enum class MachineValueStep {
    Open,  // the registry key or the file cannot be opened
    Read,  // the value cannot be read, or is not a string
};

struct MachineValueError {
    MachineValueStep step;
    Error error;  // the system's error ("<description> (os error N)")
};

// The value as UTF-8 text: trailing NULs removed (a registry multi-string's inner NULs become line
// feeds). Here the file's trailing line ends are removed too (see the implementation).
std::expected<std::string, MachineValueError> read_machine_value(const MachineValueSource& source);

}  // namespace quill::platform
