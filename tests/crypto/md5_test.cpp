/*
 * Checks MD5 on a table of known texts, both in one call and through a hasher fed in pieces. One
 * hasher serves the whole table, going through begin, updates and finish for each text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "crypto/md5.hpp"

using namespace quill;

namespace {

// Gives 32 lower-case digits, high half of each byte first, to match the spelling in the table.
std::string hex(const crypto::Md5Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const auto b : digest) {
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

TEST(Md5, Rfc1321TestSuite) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a"},
    };
    crypto::Md5Hasher hasher;  // one for all cases: each begin() must forget the case before
    for (const auto& [text, expected] : cases) {
        // Views the characters as bytes without a copy; the text stays in the table for the whole
        // loop.
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        auto digest = crypto::md5(bytes);
        ASSERT_TRUE(digest) << digest.error();
        EXPECT_EQ(hex(*digest), expected) << text;

        // In uneven pieces, as a file arrives in blocks.
        ASSERT_TRUE(hasher.begin());
        // The step moves on by the old piece size and only then enlarges it, giving offsets 0, 1,
        // 4, 11, 26 and 57. min() keeps the last piece inside the text.
        for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 2 + 1) {
            ASSERT_TRUE(hasher.update(bytes.subspan(at, std::min(piece, bytes.size() - at))));
        }
        auto pieces = hasher.finish();
        ASSERT_TRUE(pieces) << pieces.error();
        EXPECT_EQ(hex(*pieces), expected) << text << " in pieces";
    }
}

}  // namespace
