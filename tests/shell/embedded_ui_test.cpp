// The interface as the executable carries it: every file of the built interface comes out of the
// embedded table byte for byte through the program's own Brotli decoder, and the table holds no
// other file; the fonts are WOFF2, stored as they are. In the Windows build this is the decoder compiled from Brotli's sources.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "common/utf8_path.hpp"
#include "shell/embedded_content.hpp"
#include "support/build_paths.hpp"

namespace {

using namespace quill;

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedInterface, EveryBuiltFileDecodesByteForByte) {
    const std::filesystem::path dist = test::ui_dist();
    std::set<std::string> built;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
        if (entry.is_regular_file()) built.insert("/" + utf8_of(entry.path().lexically_relative(dist).generic_u8string()));
    }
    ASSERT_TRUE(built.contains("/index.html")) << dist.string() << " holds no built interface";

    std::set<std::string> embedded;
    for (const shell::EmbeddedEntry& entry : shell::embedded_entries()) {
        embedded.insert(std::string(entry.path));
        const auto decoded = shell::decompress(entry);
        ASSERT_TRUE(decoded) << entry.path;
        const std::string original = file_bytes(dist / path_from_utf8(entry.path.substr(1)));
        ASSERT_EQ(decoded->size(), original.size()) << entry.path;
        EXPECT_TRUE(*decoded == original) << entry.path << " differs from the built file";
        // Fonts are WOFF2, compressed already: carried as they are, never compressed twice.
        if (entry.path.ends_with(".woff2")) {
            EXPECT_FALSE(entry.brotli) << entry.path;
        }
        if (entry.path.ends_with(".js") || entry.path.ends_with(".html")) {
            EXPECT_TRUE(entry.brotli) << entry.path;
        }
    }
    EXPECT_EQ(embedded, built);
}

}  // namespace
