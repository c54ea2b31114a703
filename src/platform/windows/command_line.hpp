#pragma once
// Command lines for CreateProcessW, built from UTF-8 pieces.

#include <string>
#include <string_view>
#include <vector>

namespace quill::platform::windows {

// One argument quoted as CommandLineToArgvW and the C runtime read it back: quoted when it is
// empty or holds a blank, tab or quote; backslashes doubled only before a quote.
std::wstring quote_argument(std::wstring_view argument);

// `program` and `args` joined into one command line, each quoted as above.
std::wstring command_line(std::wstring_view program, const std::vector<std::wstring>& args);

// A link as the command interpreter's text after "cmd /C start ": the interpreter's special
// characters (& | < > ( ) ^ " and the blank) each take a caret, so none of them can end the
// command or start another, and a caret follows each percent sign but the last, so that no
// %NAME% is expanded (the interpreter expands names before it reads carets, and on the command
// line an unknown name such as "^NAME" stays as written; the caret goes when carets are read).
// The link then reaches "start" as exactly its own text.
std::wstring cmd_start_link(std::wstring_view link);

}  // namespace quill::platform::windows
