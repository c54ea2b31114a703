// SHA-256 and MD5 against their published test vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crypto/md5.hpp"
#include "crypto/sha256.hpp"
#include "crypto/test_bytes.hpp"

using namespace quill;
using namespace quill::crypto_test;

namespace {

// Splitting the input must not change the digest: "a", an empty part and "bc" count as "abc", and
// an empty list of parts counts as empty input.
TEST(Sha256, KnownDigestsOverOneOrSeveralParts) {
    // A million bytes fill exactly 15625 blocks of 64, so the padding needs a block of its own.
    // The string must outlive the table, which only points into it.
    const std::string million(1'000'000, 'a');
    const struct {
        std::vector<std::span<const std::uint8_t>> parts;
        std::string_view digest;
    } cases[]{
        {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {{bytes_of("abc")}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {{bytes_of("a"), bytes_of(""), bytes_of("bc")}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {{bytes_of(million)}, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        auto digest = crypto::sha256(c.parts);
        ASSERT_TRUE(digest) << digest.error().message;
        EXPECT_EQ(hex(*digest), c.digest);
    }
}

// Runs each text through the one-call function and through the hasher, and holds both to the same
// expected digest.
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
        const auto bytes = bytes_of(text);
        auto digest = crypto::md5(bytes);
        ASSERT_TRUE(digest) << digest.error().message;
        EXPECT_EQ(hex(*digest), expected) << text;

        // In uneven pieces, as a file arrives in blocks.
        ASSERT_TRUE(hasher.begin());
        // Pieces grow as 1, 3, 7, 15, 31. For the 80-byte text these cover 57 bytes, and min()
        // cuts the next piece of 63 to the 23 left, which crosses the 64-byte block boundary. The
        // position must advance before the piece grows, or bytes would be skipped. An empty text
        // gets no update at all, so finish() directly follows begin().
        for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 2 + 1) {
            ASSERT_TRUE(hasher.update(bytes.subspan(at, std::min(piece, bytes.size() - at))));
        }
        auto pieces = hasher.finish();
        ASSERT_TRUE(pieces) << pieces.error().message;
        EXPECT_EQ(hex(*pieces), expected) << text << " in pieces";
    }
}

// A digest given up after begin() and update(), without finish(), must leave nothing behind. The
// second begin() starts afresh, so the result is that of "abc" alone.
TEST(Md5, BeginDropsAnUnfinishedDigest) {
    crypto::Md5Hasher hasher;
    ASSERT_TRUE(hasher.begin());
    ASSERT_TRUE(hasher.update(bytes_of("a file that failed half-way")));
    ASSERT_TRUE(hasher.begin());
    ASSERT_TRUE(hasher.update(bytes_of("abc")));
    auto digest = hasher.finish();
    ASSERT_TRUE(digest) << digest.error().message;
    EXPECT_EQ(hex(*digest), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
