#pragma once
// What a program gets from and gives to the system that started it: its arguments and its standard
// streams.

#include <string>
#include <vector>

namespace quill::platform {

// The program's arguments as UTF-8, the program's own name first. On Windows they are read from
// the wide command line: the narrow argv there is in the ANSI code page and loses what it cannot
// hold. Elsewhere argv is taken as it is.
std::vector<std::string> program_arguments(int argc, char** argv);

// Makes standard output and standard error carry exactly the bytes written: on Windows they start
// in text mode, which turns every "\n" into "\r\n". Nothing to do elsewhere.
void use_binary_standard_output();

}  // namespace quill::platform
