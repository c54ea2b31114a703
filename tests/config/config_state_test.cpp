/*
 * Follows configuration text from its enciphered bytes to decoded records. Most tests encrypt
 * their own input with seal() and pass the resulting document to the builder under test, while one
 * reads the process-wide state built from the embedded documents. The last test is about the lazy
 * holder alone and lets several threads race for its first value.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "platform/lazy.hpp"
#include "config/config_state.hpp"

using namespace quill;

namespace {

// Keeps the ciphertext together with the key and counter block it was made with, since the text
// can only be recovered from all three.
struct Sealed {
    std::vector<std::uint8_t> stored;
    config::SealedDocument document() const { return {stored, key, block}; }
    crypto::Aes256Key key{};
    crypto::CounterBlock block{};
};

// Makes the input a builder expects. Counter mode is its own inverse, so encrypting here yields
// bytes that deciphering turns back into the text. The default seed gives key bytes 7, 8, up to
// 38; another seed gives another key, while the counter block stays 0x10 to 0x1F.
Sealed seal(std::string_view text, std::uint8_t key_seed = 7) {
    Sealed s;
    for (std::size_t i = 0; i < s.key.size(); ++i) s.key[i] = static_cast<std::uint8_t>(key_seed + i);
    for (std::size_t i = 0; i < s.block.size(); ++i) s.block[i] = static_cast<std::uint8_t>(0x10 + i);
    const std::vector<std::uint8_t> plain(text.begin(), text.end());
    s.stored = crypto::aes256_ctr(s.key, s.block, plain).value();
    return s;
}

// Holds every field the decoder requires, because a single missing one makes the whole build fail,
// as the `broken` document further down shows.
const char* kConfigText =
    R"({"client":{"default_settings":{"game_dir":"","ram":3072,"debug":false,"network":{"auto_update":true,"range_kb":0}}},)"
    R"("urls":{"forgot_pass":"f","register_acc":"r","discord":"d","vk":"v","website":"w","ytube":"y","profile":"p"}})";

TEST(DecipherEmbedded, RoundTripAndKnownVector) {
    // NIST SP 800-38A F.5.5 (CTR-AES256.Encrypt), first block.
    const crypto::Aes256Key key{0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae, 0xf0, 0x85, 0x7d, 0x77, 0x81,
                                0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61, 0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
    const crypto::CounterBlock block{0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7,
                                     0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff};
    const std::vector<std::uint8_t> plain{0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96,
                                          0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a};
    const std::vector<std::uint8_t> cipher{0x60, 0x1e, 0xc3, 0x13, 0x77, 0x57, 0x89, 0xa5,
                                           0xb7, 0xa7, 0xf5, 0x04, 0xbb, 0xf3, 0xd2, 0x28};
    // Encrypting and deciphering apply the same key stream, so a published encryption vector can
    // be checked in the other direction.
    EXPECT_EQ(config::decipher_embedded(cipher, key, block).value(), plain);

    // The vector above fits in one block and never needs a second counter value; this text does.
    const auto sealed = seal("a text of more than one block, with a short tail");
    const auto plain_again = config::decipher_embedded(sealed.stored, sealed.key, sealed.block).value();
    EXPECT_EQ(std::string(plain_again.begin(), plain_again.end()), "a text of more than one block, with a short tail");
}

TEST(DecipherEmbedded, CounterMustNotWrapWithinTheDocument) {
    const crypto::Aes256Key key{};
    crypto::CounterBlock near_end;
    near_end.fill(0xFF);
    near_end[15] = 0xFD;  // room for two more advances, so two blocks
    const std::vector<std::uint8_t> two_blocks(32, 0);
    const std::vector<std::uint8_t> two_and_a_bit(33, 0);
    EXPECT_TRUE(config::decipher_embedded(two_blocks, key, near_end));
    // A one-byte tail takes a whole block. The blocks use counters ending in FD and FE, and the
    // third would start at FF, from which no advance is left.
    EXPECT_FALSE(config::decipher_embedded(two_and_a_bit, key, near_end));
    crypto::CounterBlock last;
    last.fill(0xFF);
    // The rule counts an advance after the last block too, so even one byte is refused at the
    // all-ones counter.
    EXPECT_FALSE(config::decipher_embedded(std::vector<std::uint8_t>(1, 0), key, last));
    EXPECT_TRUE(config::decipher_embedded({}, key, last));  // nothing to decipher, nothing advanced
}

// The two documents fail differently: an unreadable server key only leaves server_key empty, while
// settings that do not decode fail the whole build.
TEST(ConfigState, BuiltFromSealedDocuments) {
    const auto app = seal(kConfigText);
    // Seed 9 gives this document its own key, so deciphering the settings with the wrong
    // document's key would not yield JSON.
    const auto not_a_key = seal("not DER", 9);
    auto state = config::build_config_state(app.document(), not_a_key.document());
    ASSERT_TRUE(state) << state.error().message;
    EXPECT_EQ(state->config.client.default_settings.ram, 3072);
    EXPECT_EQ(state->config.urls.ytube, "y");
    EXPECT_FALSE(state->server_key);  // everything else still works

    const auto broken = seal(R"({"client":{}})");
    auto failed = config::build_config_state(broken.document(), not_a_key.document());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "client: missing field `default_settings`");
}

TEST(ConfigState, InvalidUtf8BecomesReplacementCharacters) {
    std::string text = R"({"connection":{"addr_to_server":"h)";
    // Appended separately because a raw string literal would keep \xFF as four characters. The
    // byte 0xFF never occurs in valid UTF-8.
    text += '\xFF';
    text += R"(","server_address":"s","port":1},"timeout":{"connection":5},"handshake":{"magic_value":6}})";
    // The temporary from seal() lives until the end of this full expression, so its bytes are
    // still there while the document is being read.
    auto env = config::build_protocol_env(seal(text).document());
    ASSERT_TRUE(env) << env.error().message;
    EXPECT_EQ(env->connection.addr_to_server, "h\xEF\xBF\xBD");
}

TEST(ConfigState, DevelopmentBuildDocumentsDecode) {
    const auto& state = config::config_state();
    ASSERT_TRUE(state) << state.error().message;
    ASSERT_TRUE(state->server_key);
    // 256 bytes are a 2048-bit modulus without the leading zero byte that DER puts before a number
    // whose top bit is set.
    EXPECT_EQ(state->server_key->modulus.size(), 256u);
    const auto& env = config::protocol_env();
    ASSERT_TRUE(env) << env.error().message;
    EXPECT_EQ(env->connection.addr_to_server, "127.0.0.1");
    EXPECT_EQ(&config::config_state(), &state);  // the same state on every access
}

// At namespace scope, so that the builder lambda can count its runs without capturing anything.
std::atomic<int> lazy_builds{0};

TEST(Lazy, ConcurrentFirstAccessBuildsOnce) {
    std::atomic<int>& builds = lazy_builds;
    quill::platform::Lazy<int> lazy([] {
        ++lazy_builds;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the others arrive meanwhile
        return 42;
    });
    std::vector<std::thread> readers;
    std::atomic<int> seen{0};
    for (int i = 0; i < 8; ++i) {
        readers.emplace_back([&] { seen += lazy.get(); });
    }
    // Joining comes before the checks, so all additions to seen are finished. Eight readers adding
    // 42 give 336; a reader that got a value before the builder was done would change the sum.
    for (auto& r : readers) r.join();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(seen, 8 * 42);
}

}  // namespace
