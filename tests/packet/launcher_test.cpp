#include <gtest/gtest.h>

#include <random>

#include "packet/impl/launcher.hpp"
#include "support/loopback_peer.hpp"
#include "support/reference_server.hpp"
#include "support/test_stream.hpp"

using namespace quill;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The handshake, then the encrypted digest: its VarInt length (256 bytes: 80 02) and the bytes.
constexpr std::size_t kHandshakeLength = 4 + 2 + 257 + 1;
constexpr std::size_t kRequestLength = kHandshakeLength + 2 + 256;

Bytes random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

void append_int64(Bytes& to, std::uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) to.push_back(static_cast<std::uint8_t>(v >> shift));
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes header(std::uint64_t v) {
    Bytes out;
    append_int64(out, v);
    return out;
}

TEST(LauncherUpdate, AgainstTheReferenceServer) {
    // Several 64 KiB chunks and a short last one, so the server mixes both chunk forms.
    const Bytes newer = random_bytes(3 * 64 * 1024 + 123, 1);
    const Bytes running = random_bytes(5000, 2);
    struct Case {
        std::optional<Bytes> offered;
        Bytes running;
        Bytes expected;
    };
    const std::vector<Case> cases{
        {std::nullopt, running, {}},    // the server offers no launcher
        {running, running, {}},         // the running launcher is the offered one
        {newer, running, newer},        // an update, in chunks of both forms
        {Bytes{0x42}, running, {0x42}},  // one short chunk
    };
    for (const auto& c : cases) {
        test::ReferenceServer server(std::chrono::milliseconds(15000), c.offered);
        auto image = packet::launcher_update(server.stream(), c.running);
        ASSERT_TRUE(image) << image.error().message;
        EXPECT_EQ(*image, c.expected);
    }
}

TEST(LauncherUpdate, ScriptedAnswers) {
    struct Case {
        std::string name;
        Bytes answer;  // after the admission
        IoResult<Bytes> expected;
    };
    const std::vector<Case> cases{
        {"no update", {0x00}, Bytes{}},
        {"true, then at once the end", join({{0x01}, header(0)}), Bytes{}},
        {"both forms; only the low half of a header counts",
         join({{0x01},
               header(0x00000007'FFFFFFFDull), {'a', 'b', 'c'},   // fixed: low half -3, high half ignored
               header(2), {0x02, 'd', 'e'},                       // prefixed
               header(0x00000005'00000000ull), {0x01, 'f'},       // low half 0: prefixed, not the end
               header(0xFFFFFFFF'FFFFFFFFull), {'g'},             // -1: one byte
               header(0)}),
         Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g'}},
        {"dropped mid-chunk", join({{0x01}, header(0xFFFFFFFF'FFFFFFFBull), {'a', 'b', 'c'}}),
         io_fail(IoErrorKind::UnexpectedEof, "failed to fill whole buffer")},
        {"dropped before the end header", join({{0x01}, header(0xFFFFFFFF'FFFFFFFDull), {'a', 'b', 'c'}}),
         io_fail(IoErrorKind::UnexpectedEof, "failed to fill whole buffer")},
        {"unusable size hint", join({{0x01}, header(0x80000000ull)}),
         io_fail(IoErrorKind::InvalidData, "Invalid size hint -2147483648")},
        {"not a boolean", {0x02}, io_fail(IoErrorKind::InvalidData, "Invalid boolean: 2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopbackPeer peer({{kHandshakeLength, {0x01}}, {kRequestLength - kHandshakeLength, c.answer}});
        auto image = packet::launcher_update(test::stream_to(peer.port()), Bytes{1, 2, 3});
        if (c.expected) {
            ASSERT_TRUE(image) << image.error().message;
            EXPECT_EQ(*image, *c.expected);
        } else {
            ASSERT_FALSE(image);
            EXPECT_EQ(image.error().message, c.expected.error().message);
        }
        const Bytes sent = peer.received();
        ASSERT_EQ(sent.size(), kRequestLength);
        EXPECT_EQ(sent[kHandshakeLength - 1], 0x01);  // kind LauncherUpdate
        EXPECT_EQ(sent[kHandshakeLength], 0x80);
        EXPECT_EQ(sent[kHandshakeLength + 1], 0x02);
    }
}

}  // namespace
