/*
 * Copies argv unchanged and leaves the standard output as it is.
 */
#include "platform/program_io.hpp"

namespace quill::platform {

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

void use_binary_standard_output() {}

}  // namespace quill::platform
