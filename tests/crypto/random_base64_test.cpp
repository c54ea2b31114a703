// The secure random source and base64.
#include <gtest/gtest.h>

#include <bitset>
#include <string>

#include "crypto/base64.hpp"
#include "crypto/random.hpp"
#include "crypto/test_bytes.hpp"

using namespace quill;
using namespace quill::crypto_test;

namespace {

TEST(RandomBytes, GivesTheCountAskedForAndEveryByteValue) {
    auto none = crypto::random_bytes(0);
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_TRUE(none->empty());

    auto first = crypto::random_bytes(32);
    auto second = crypto::random_bytes(32);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 32u);
    EXPECT_NE(*first, *second);

    // 64 KiB of uniform bytes miss one of the 256 values with a probability below 1e-100.
    auto many = crypto::random_bytes(64 * 1024);
    ASSERT_TRUE(many);
    std::bitset<256> seen;
    for (const auto b : *many) seen.set(b);
    EXPECT_TRUE(seen.all()) << seen.count();
}

TEST(Base64, Rfc4648VectorsAndLongInputOnOneLine) {
    const struct {
        std::string_view input, text;
    } cases[]{
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crypto::base64_encode(bytes_of(c.input)), c.text) << c.input;
        const auto input = bytes_of(c.input);
        EXPECT_EQ(crypto::base64_decode(c.text), std::vector<std::uint8_t>(input.begin(), input.end())) << c.text;
    }

    // 100 bytes 255, 254, ...: longer than a line of the MIME form, and still no line breaks.
    std::vector<std::uint8_t> descending(100);
    for (std::size_t i = 0; i < descending.size(); ++i) descending[i] = static_cast<std::uint8_t>(255 - i);
    EXPECT_EQ(crypto::base64_encode(descending),
              "//79/Pv6+fj39vX08/Lx8O/u7ezr6uno5+bl5OPi4eDf3t3c29rZ2NfW1dTT0tHQz87NzMvKycjHxsXEw8LBwL++vby7urm4t7a1tLOy"
              "sbCvrq2sq6qpqKempaSjoqGgn56dnA==");
    EXPECT_EQ(crypto::base64_decode(crypto::base64_encode(descending)), descending);
}

TEST(Base64, DecodeRefusesEveryOtherForm) {
    // Each is a form one of the systems' own decoders would let through.
    for (const std::string_view text : {
             "Zg",          // no padding
             "Zg=",         // short padding
             "Zg== ",       // white space after
             "Zm9v\r\nYmFy", // a line break inside
             "Zg==Zm8=",    // padding inside
             "Zm8",         // not a whole group
             "Z===",        // three padding characters
             "Zh==",        // unused bits not zero
             "Zm9=",        // unused bits not zero
             "Zm9v-_8=",    // the URL-safe alphabet
             "====",
         }) {
        EXPECT_EQ(crypto::base64_decode(text), std::nullopt) << text;
    }
}

}  // namespace
