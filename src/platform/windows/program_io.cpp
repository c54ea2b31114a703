#include "platform/program_io.hpp"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include "platform/windows/wide.hpp"

namespace quill::platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* parts = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // Should the system not split its own command line, the narrow arguments are still better than none.
    if (parts == nullptr) return {argv, argv + argc};
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(windows::from_wide(parts[i]));
    ::LocalFree(parts);
    return args;
}

void use_binary_standard_output() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace quill::platform
