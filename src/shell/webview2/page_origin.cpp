/*
 * Maps addresses under the page's origin to embedded files and builds the HTTP-style answers. A
 * request passes the origin check, loses its query and fragment, and is looked up by path.
 * Whatever fails along the way falls through to the single 404 at the end.
 */
#include "shell/webview2/page_origin.hpp"

namespace quill::shell::webview2 {
namespace {

std::wstring widen_ascii(std::string_view text) { return std::wstring(text.begin(), text.end()); }

// Text types carry their encoding: the embedded interface is UTF-8 throughout.
bool is_text(std::string_view type) {
    return type.starts_with("text/") || type == "application/json" || type == "image/svg+xml";
}

}  // namespace

std::wstring page_address(const ShellContext& context) { return std::wstring(kPageOrigin) + widen_ascii(context.window.page); }

// The origin's closing slash is part of the prefix, so a longer host name that merely begins the
// same way does not match.
bool is_own_page(std::wstring_view uri) { return uri.starts_with(kPageOrigin); }

ResourceAnswer answer_resource_request(std::span<const EmbeddedEntry> entries, std::wstring_view uri) {
    if (is_own_page(uri)) {
        std::wstring_view rest = uri.substr(kPageOrigin.size() - 1);  // keeps the leading "/"
        // For "/a.js?v=1" this leaves "/a.js"; with neither mark present, the whole rest is kept.
        rest = rest.substr(0, rest.find_first_of(L"?#"));
        std::string path;
        bool ascii = true;
        for (const wchar_t c : rest) {
            // The cast below keeps only the low byte, so a wider character could turn into a
            // different, valid path; the flag stops such a path from being looked up.
            if (c > 0x7e || c < 0x20) ascii = false;
            path.push_back(static_cast<char>(c));
        }
        if (ascii) {
            if (auto asset = load_asset(entries, path)) {
                std::wstring type = widen_ascii(asset->content_type);
                if (is_text(asset->content_type)) type += L"; charset=utf-8";
                return ResourceAnswer{200, L"OK",
                                      L"Content-Type: " + type + L"\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store",
                                      std::move(asset->bytes)};
            }
        }
    }
    return ResourceAnswer{404, L"Not Found", L"Content-Type: text/plain; charset=utf-8", {}};
}

}  // namespace quill::shell::webview2
