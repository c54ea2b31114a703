/*
 * Checks how files packed into the program are found, unpacked and given a content type. The test
 * compresses small texts with Brotli, builds a table of entries over those bytes, and asks for
 * paths as a page would. Entries borrow their bytes, so the packed files must outlive the table.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include "shell/embedded_content.hpp"

using namespace quill::shell;

namespace {

struct Packed {
    std::string path;
    std::vector<std::uint8_t> bytes;
    // The length before compression, which the entry carries along so that the unpacked result can
    // be checked against it.
    std::size_t size;
};

Packed pack(std::string path, const std::string& text) {
    // `size` goes in as the buffer's capacity and comes back as the number of bytes written, so
    // the vector is cut to it afterwards; spare bytes would otherwise count as part of the stream.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return {std::move(path), std::move(out), text.size()};
}

TEST(EmbeddedContent, LooksUpDecompressesAndTypes) {
    const std::vector<Packed> files{pack("/index.html", "<!doctype html><div id=root></div>"),
                                    pack("/assets/index-1.js", "console.log('ок')"),
                                    pack("/assets/style-1.css", "body{}")};
    std::vector<EmbeddedEntry> table;
    // The fourth field is left at its default, which marks the entry as compressed; the font below
    // passes false.
    for (const auto& f : files) table.push_back({f.path, f.bytes, f.size});
    // A file that is compressed already is stored as it is.
    const std::string font("wOF2\0\1\xff", 7);
    const std::vector<std::uint8_t> font_bytes(font.begin(), font.end());
    table.push_back({"/assets/f.woff2", font_bytes, font.size(), false});

    struct Case {
        std::string request;
        std::optional<std::string> body;
        std::string type;
    };
    // A path without a file, such as /login, falls back to the index page, but a missing file
    // under /assets/ gives nothing, so a script request is never answered with HTML.
    const std::vector<Case> cases{
        {"/index.html", "<!doctype html><div id=root></div>", "text/html"},
        {"/", "<!doctype html><div id=root></div>", "text/html"},
        {"/login", "<!doctype html><div id=root></div>", "text/html"},  // a route of the page itself
        {"/assets/index-1.js", "console.log('ок')", "text/javascript"},
        {"/assets/style-1.css", "body{}", "text/css"},
        {"/assets/f.woff2", font, "font/woff2"},
        {"/assets/missing.js", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto asset = load_asset(table, c.request);
        ASSERT_EQ(asset.has_value(), c.body.has_value()) << c.request;
        if (!asset) continue;
        EXPECT_EQ(asset->bytes, *c.body) << c.request;
        EXPECT_EQ(asset->content_type, c.type) << c.request;
    }

    // A damaged entry is not served half-decoded.
    std::vector<std::uint8_t> damaged = files[0].bytes;
    // Half a stream ends before the decoder is done, and that must give no result rather than the
    // part decoded so far.
    damaged.resize(damaged.size() / 2);
    EXPECT_FALSE(decompress({"/index.html", damaged, files[0].size}));
    // A stored entry has no decoder to notice damage, so its length is what gives it away: 3 bytes
    // where 7 are declared.
    EXPECT_FALSE(decompress({"/assets/f.woff2", std::span(font_bytes).first(3), font.size(), false}));
}

TEST(EmbeddedContent, ContentTypesOfTheInterfaceFiles) {
    // An extension that is not known gets the general binary type instead of an error.
    for (const auto& [path, type] : std::vector<std::pair<std::string, std::string>>{
             {"/a.svg", "image/svg+xml"}, {"/a.png", "image/png"}, {"/f.ttf", "font/ttf"}, {"/f.woff2", "font/woff2"},
             {"/x.bin", "application/octet-stream"}}) {
        EXPECT_EQ(content_type_for(path), type) << path;
    }
}

}  // namespace
