/*
 * Runs the launcher update and game session calls against scripted servers on loopback and checks
 * both what they return and what they put on the wire. A peer waits for a set number of request
 * bytes, sends its next piece of the answer, and hands over what it received afterwards. Each call
 * begins with a handshake whose last byte names its kind, and an admission byte must come back
 * before the answer proper. Results are compared by value or by error message, so the wording of
 * errors is part of what is pinned here.
 */
#include <gtest/gtest.h>

#include "dripping_server.hpp"
#include "packet/impl/launcher.hpp"
#include "support/loopback_peer.hpp"
#include "support/test_stream.hpp"
#include "wire_bytes.hpp"

using namespace quill;

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::kHandshakeLength;
using test::random_bytes;

// The handshake, then the encrypted digest: its VarInt length (256 bytes: 80 02) and the bytes.
constexpr std::size_t kRequestLength = kHandshakeLength + 2 + 256;

using test::join;

// A chunk header: the 8-byte big-endian value.
Bytes header(std::uint64_t v) { return test::int64(v); }

TEST(LauncherUpdate, ScriptedAnswers) {
    struct Case {
        std::string name;
        Bytes answer;  // after the admission
        // Either the image or an error; for an error only the message is compared, not the kind.
        Result<Bytes> expected;
    };
    // The low half of a header is read as a signed 32-bit number: negative -N means N bare bytes,
    // anything else a length-prefixed array. The stream ends only at a header whose 64 bits are
    // all zero. The two dropped cases differ in where the bytes run out: FFFFFFFB is -5 with three
    // bytes sent, so the chunk itself is short, while FFFFFFFD is -3, so the chunk is whole and
    // the next header is missing. 80000000 is -2147483648, which has no positive 32-bit
    // counterpart to use as a length.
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
         fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer")},
        {"dropped before the end header", join({{0x01}, header(0xFFFFFFFF'FFFFFFFDull), {'a', 'b', 'c'}}),
         fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer")},
        {"unusable size hint", join({{0x01}, header(0x80000000ull)}),
         fail(ErrorKind::InvalidData, "Invalid size hint -2147483648")},
        {"not a boolean", {0x02}, fail(ErrorKind::InvalidData, "Invalid boolean: 2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Step counts are relative: the admission goes out after the handshake, the answer after
        // the 258 further bytes of digest length and digest.
        test::LoopbackPeer peer({{kHandshakeLength, {0x01}}, {kRequestLength - kHandshakeLength, c.answer}});
        auto image = packet::launcher_update(test::stream_to(peer.port()), Bytes{1, 2, 3});
        if (c.expected) {
            ASSERT_TRUE(image) << image.error().message;
            EXPECT_EQ(*image, *c.expected);
        } else {
            ASSERT_FALSE(image);
            EXPECT_EQ(image.error().message, c.expected.error().message);
        }
        // The full request is expected in the failing cases too, because the answer is released
        // only once the digest has arrived.
        const Bytes sent = peer.received();
        ASSERT_EQ(sent.size(), kRequestLength);
        EXPECT_EQ(sent[kHandshakeLength - 1], 0x01);  // kind LauncherUpdate
        // 256 as a VarInt: the low seven bits are 0 and more follow, giving 80, then 256 >> 7 = 2.
        EXPECT_EQ(sent[kHandshakeLength], 0x80);
        EXPECT_EQ(sent[kHandshakeLength + 1], 0x02);
    }
}

// Only bytes buy a chunk its time: a server that answers with chunks that bring none (a header of
// size 0, or an empty prefixed array), one after another for ever, is cut off at the deadline.
TEST(LauncherUpdate, EndlessEmptyChunksEndAtTheDeadline) {
    // Each drop is nine bytes and a complete chunk that adds nothing to the image. The first
    // header has a zero low half but a non-zero high half, so it does not count as the end; the 5
    // merely selects the prefixed form, whose length is then 0.
    for (const auto& [name, drop] : std::vector<std::pair<std::string, Bytes>>{
             {"header with low half 0, empty array", join({header(0x00000001'00000000ull), {0x00}})},
             {"prefixed header, empty array", join({header(5), {0x00}})}}) {
        SCOPED_TRACE(name);
        // The opening holds the admission and the boolean true together, since this server sends
        // without waiting for the request.
        test::DrippingServer server({0x01, 0x01}, drop);
        auto stream = test::stream_to(server.port());
        // Drops come 100 ms apart, far inside this timeout, so silence is not what stops the call.
        // The server keeps going for 20 seconds, so its closing must not be what stops it either;
        // the message below tells the deadline from both.
        stream.timeout_ms = 1000;  // three seconds a chunk
        const auto image = packet::launcher_update(stream, Bytes{1, 2, 3});
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().message, "The exchange took too long");
    }
}

TEST(GameSession, ScriptedAnswers) {
    // The longest token accepted; 255 needs a two-byte length, FF 01, as 127 with the continuation
    // bit and then 1.
    const std::string token255(255, 't');
    const Bytes session = random_bytes(32, 3);
    // A length of 65537, one past the bound. No session bytes follow it, so the refusal has to
    // come from the length alone.
    const Bytes oversized_prefix = test::varint(packet::kMaxGameSession + 1);
    struct Case {
        std::string name;
        std::string token;
        Bytes answer;  // after the token
        Result<Bytes> expected;
        Bytes token_on_wire;
        // Needed where the answer is cut short: otherwise the client would wait for the rest while
        // the peer waits for the client to close.
        bool peer_hangs_up = false;  // closes after the answer instead of reading until the client closes
    };
    // N is a signed 32-bit number. -3 takes exactly three bytes, whereas 1000 followed by the
    // prefix 02 takes two, so a positive N is no length. The bound of 65536 applies to both forms:
    // -65536 - 1 gives a fixed length of 65537, and the prefixed case announces the same. FF FF FF
    // FF 0F fills all 32 bits, which is -1 as a signed length.
    const std::vector<Case> cases{
        {"255-byte token, prefixed session", token255, join({{0x01}, test::int32(32), {0x20}, session}), session,
         join({{0xFF, 0x01}, test::raw(token255)})},
        {"negative form: exactly -N bytes, no prefix", "tok", join({{0x01}, test::int32(static_cast<std::uint32_t>(-3)), {0x05, 0x06, 0x07}}),
         Bytes{0x05, 0x06, 0x07}, test::prefixed("tok")},
        {"positive N only selects the prefixed form", "tok", join({{0x01}, test::int32(1000), {0x02, 0xAA, 0xBB}}),
         Bytes{0xAA, 0xBB}, test::prefixed("tok")},
        {"zero-length session", "tok", join({{0x01}, test::int32(0), {0x00}}), Bytes{}, test::prefixed("tok")},
        {"256-byte token: nothing of it sent", std::string(256, 't'), {},
         fail(ErrorKind::InvalidData, "String too long"), {}},
        {"refused", "tok", {0x00}, fail(ErrorKind::Other, packet::kSessionRefused), test::prefixed("tok")},
        {"status byte 2", "tok", {0x02}, fail(ErrorKind::InvalidData, "Invalid boolean: 2"), test::prefixed("tok")},
        {"cut short in the session", "tok", join({{0x01}, test::int32(static_cast<std::uint32_t>(-8)), {1, 2, 3}}),
         fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer"), test::prefixed("tok"), true},
        {"cut short before N", "tok", {0x01, 0x00, 0x00}, fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer"),
         test::prefixed("tok"), true},
        {"fixed length above the bound", "tok",
         join({{0x01}, test::int32(static_cast<std::uint32_t>(-static_cast<std::int32_t>(packet::kMaxGameSession) - 1))}),
         fail(ErrorKind::InvalidData, "Length 65537 exceeds the limit of 65536 bytes"), test::prefixed("tok")},
        {"prefix above the bound", "tok", join({{0x01}, test::int32(1), oversized_prefix}),
         fail(ErrorKind::InvalidData, "Length 65537 exceeds the limit of 65536 bytes"), test::prefixed("tok")},
        {"negative prefix", "tok", join({{0x01}, test::int32(1), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}),
         fail(ErrorKind::InvalidData, "Invalid length"), test::prefixed("tok")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Admission, then the answer once the token is in; then, unless the peer hangs up, a read
        // until the client closes, so every byte the client sent is seen.
        std::vector<test::LoopbackPeer::Step> steps{{kHandshakeLength, {0x01}}, {c.token_on_wire.size(), c.answer}};
        // For the 256-byte token the step before this waits for 0 bytes and sends none, so this
        // one is what would catch a stray byte.
        if (!c.peer_hangs_up) steps.push_back({1, {}});
        test::LoopbackPeer peer(std::move(steps));
        auto granted = packet::create_game_session(test::stream_to(peer.port()), c.token);
        if (c.expected) {
            ASSERT_TRUE(granted) << granted.error().message;
            EXPECT_EQ(*granted, *c.expected);
        } else {
            ASSERT_FALSE(granted);
            EXPECT_EQ(granted.error().message, c.expected.error().message);
        }
        const Bytes sent = peer.received();
        // Guards the index and the iterator arithmetic below, which would run outside a shorter
        // vector.
        ASSERT_GE(sent.size(), kHandshakeLength);
        EXPECT_EQ(sent[kHandshakeLength - 1], 0x07);  // kind GameSession
        // The whole tail is compared, so bytes after the token fail the test as much as a wrong
        // token does.
        EXPECT_EQ(Bytes(sent.begin() + kHandshakeLength, sent.end()), c.token_on_wire);
    }
}

// Failures before any token matters: no stream at all, and a handshake answered with 00 and a
// text. That text is expected back unchanged as the error message.
TEST(GameSession, RefusedOrUnreachable) {
    auto none = packet::create_game_session(std::nullopt, "tok");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "Stream not created");

    test::LoopbackPeer refusing(kHandshakeLength, join({{0x00}, test::prefixed("закрыто")}));
    auto refused = packet::create_game_session(test::stream_to(refusing.port()), "tok");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "закрыто");
}

}  // namespace
