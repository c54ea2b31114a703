/*
 * Serves the embedded interface: a request path is mapped to an entry, the entry is unpacked, and
 * the result is paired with its content type. An unknown file and an entry that does not unpack to
 * its recorded size both give nullopt.
 */
#include "shell/embedded_content.hpp"

#include <array>
#include <utility>

#include <brotli/decode.h>

namespace quill::shell {
namespace {

bool has_extension(std::string_view path) {
    // Only a dot after the last slash counts: "/v1.2/servers" has no extension, "/assets/app.js"
    // has one.
    const auto slash = path.rfind('/');
    return path.find('.', slash == std::string_view::npos ? 0 : slash) != std::string_view::npos;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
    }};
    for (const auto& [extension, type] : kTypes) {
        // The leading dot is part of the match, so ".mjs" does not match ".js" and the order of
        // the table does not matter. Matching is case-sensitive.
        if (path.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}

std::optional<std::string> decompress(const EmbeddedEntry& entry) {
    if (!entry.brotli) {
        if (entry.compressed.size() != entry.size) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(entry.compressed.data()), entry.compressed.size());
    }
    std::string out(entry.size, '\0');
    // Holds the buffer's capacity going in and the number of bytes written coming out, so a file
    // shorter than recorded is caught as well.
    std::size_t decoded = out.size();
    const auto result = BrotliDecoderDecompress(entry.compressed.size(), entry.compressed.data(), &decoded,
                                                reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size) return std::nullopt;
    return out;
}

std::optional<Asset> load_asset(std::span<const EmbeddedEntry> entries, std::string_view request_path) {
    std::string_view path = request_path;
    // A missing file that has an extension does not fall back to the page; it gives nullopt. The
    // type below comes from the rewritten path, so a route such as "/settings" is served as
    // text/html.
    if (path.empty() || path == "/" || !has_extension(path)) path = "/index.html";
    for (const EmbeddedEntry& entry : entries) {
        if (entry.path != path) continue;
        auto bytes = decompress(entry);
        if (!bytes) return std::nullopt;
        return Asset{std::move(*bytes), content_type_for(path)};
    }
    return std::nullopt;
}

}  // namespace quill::shell
