#pragma once
// The interface carried inside the executable: one entry per file, looked up by the path under
// which the page asks for it. Text files are Brotli-compressed and decompressed on request; files
// that are compressed already (WOFF2 fonts, pictures) are stored as they are.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quill::shell {

struct EmbeddedEntry {
    std::string_view path;  // "/index.html", "/assets/..."
    std::span<const std::uint8_t> compressed;  // the file's bytes as stored
    std::size_t size;                          // the file's own size
    bool brotli = true;                        // false: stored as it is
};

// Generated at build time from the built interface (tools/embed_ui).
std::span<const EmbeddedEntry> embedded_entries();

struct Asset {
    std::string bytes;
    std::string_view content_type;
};

// The file for a request path. "/" and paths of the page's own routes (no file extension) answer
// the page itself, so that the page's history paths never lead to an error.
std::optional<Asset> load_asset(std::span<const EmbeddedEntry> entries, std::string_view request_path);

// Content type from the file extension; the web view refuses module scripts and style sheets
// served under any other type.
std::string_view content_type_for(std::string_view path);

// The file's own bytes: Brotli decompression of a compressed entry, a copy of a stored one.
std::optional<std::string> decompress(const EmbeddedEntry& entry);

}  // namespace quill::shell
