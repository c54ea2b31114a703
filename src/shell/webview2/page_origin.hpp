#pragma once
// The page's address in the web view and the answers to its requests. The embedded interface is
// served from https://quillstone.localhost/ (a name that never leaves the machine) through the web
// view's resource filter; nothing else may be shown in the window.

#include <span>
#include <string>
#include <string_view>

#include "shell/embedded_content.hpp"
#include "shell/shell_context.hpp"

namespace quill::shell::webview2 {

inline constexpr std::wstring_view kPageOrigin = L"https://quillstone.localhost/";

// The filter pattern that routes every request for the page's origin to the shell.
inline constexpr std::wstring_view kResourceFilter = L"https://quillstone.localhost/*";

std::wstring page_address(const ShellContext& context);

// Whether `uri` belongs to the shell's own page: the navigation filter allows these only, and
// only messages from such a document are answered.
bool is_own_page(std::wstring_view uri);

struct ResourceAnswer {
    int status = 0;
    std::wstring reason;
    std::wstring headers;  // "Name: value" lines, as the web view takes them
    std::string body;
};

// The answer to a request the resource filter hands over: the embedded file with its real content
// type, or 404 for anything else (other origins included).
ResourceAnswer answer_resource_request(std::span<const EmbeddedEntry> entries, std::wstring_view uri);

}  // namespace quill::shell::webview2
