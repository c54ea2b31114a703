/*
 * Checks the byte-level half of the ping exchange without a socket: the packets built for sending
 * are compared with literal bytes, and answers are fed to the readers through a scripted source.
 * Packets share one frame, a variable-length size followed by an id and a body, so a helper builds
 * well-formed answers and lets a test falsify just the text length. The failure cases each spoil
 * one thing in an otherwise good packet where they can, so that a rejection points to a single
 * rule.
 */
#include <gtest/gtest.h>

#include <string>

#include "server_pinger/status_wire.hpp"
#include "support/byte_script.hpp"

using namespace quill;
using namespace quill::server_pinger;
using quill::test::Bytes;
using quill::test::ScriptedReader;

namespace {

// A status answer packet: length, packet id 0, then the text with its (possibly forged) length.
Bytes status_answer(const std::string& text, std::optional<std::uint32_t> announced = std::nullopt) {
    Bytes body{0x00};
    // Only the inner length can be forged. The outer one below comes from the real body size, so a
    // test reaches the text-length check with a consistent frame.
    append_varint(body, announced.value_or(static_cast<std::uint32_t>(text.size())));
    body.insert(body.end(), text.begin(), text.end());
    Bytes packet;
    append_varint(packet, static_cast<std::uint32_t>(body.size()));
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

TEST(StatusWire, HandshakeNamesTheAddressAsGivenAndTheLowSixteenBitsOfThePort) {
    const Bytes expected{0x0F, 0x00, 0x05, 0x09, '1', '2', '7', '.', '0', '.', '0', '.', '1', 0x63, 0xDD, 0x01};
    EXPECT_EQ(handshake_packet("127.0.0.1", 25565), expected);
    // 25565 + 65536 is 91101, whose low sixteen bits are again 0x63DD, so the bytes do not change.
    EXPECT_EQ(handshake_packet("127.0.0.1", 25565 + 65536), expected);

    const std::string longest(255, 'a');
    const auto packet = handshake_packet(longest, 1);
    ASSERT_TRUE(packet);
    // The body is 262 bytes, above the 127 that one length byte can hold, so the packet is 264 in
    // all.
    EXPECT_EQ(packet->size(), 2u + 1 + 1 + 2 + 255 + 2 + 1);  // the body's length and the address's take two bytes each
    // 255 is written seven bits at a time, lowest first: 0x7F with the continuation bit is 0xFF,
    // and the remaining 1 follows.
    EXPECT_EQ((Bytes{(*packet)[4], (*packet)[5]}), (Bytes{0xFF, 0x01}));
    EXPECT_FALSE(handshake_packet(longest + "a", 1));
}

TEST(StatusWire, PingBodyIsPacketIdOneAndThePayloadBigEndian) {
    const auto body = ping_body(0x0102030405060708ull);
    // The body has no length byte of its own; whoever sends it puts kPingLength in front, as the
    // pong test does.
    EXPECT_EQ(Bytes(body.begin(), body.end()), (Bytes{0x01, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(StatusWire, PlayerCountsFromTheStatusText) {
    struct Case {
        const char* text;
        PlayerCounts counts;
    };
    // Counts that are negative, fractional or not numbers become 0, even 5.0, while large integers
    // keep their low 32 bits: 2^64 - 1 is all ones and reads as -1. A missing or oddly shaped
    // `players` is still a success with zeros.
    const Case cases[] = {
        {R"({"players":{"online":3,"max":20},"description":"x"})", {3, 20}},
        {R"({"players":{"online":5}})", {5, 0}},
        {R"({"players":{"online":4294967301,"max":7}})", {5, 7}},  // 2^32 + 5: the low 32 bits
        {R"({"players":{"online":18446744073709551615}})", {-1, 0}},
        {R"({"players":{"online":-3,"max":2.5}})", {0, 0}},
        {R"({"players":{"online":5.0,"max":"9"}})", {0, 0}},
        {R"({"players":[1,2]})", {0, 0}},
        {R"({"version":{"protocol":5}})", {0, 0}},
        {R"([1])", {0, 0}},
    };
    for (const Case& c : cases) {
        const auto counts = player_counts(c.text);
        ASSERT_TRUE(counts) << c.text;
        EXPECT_EQ(*counts, c.counts) << c.text;
    }
    // Only text that is not JSON at all is an error, unlike JSON without counts.
    EXPECT_FALSE(player_counts("{\"players\":"));
    EXPECT_FALSE(player_counts(""));
}

TEST(StatusWire, StatusAnswerReadAcrossSplitReceives) {
    const Bytes answer = status_answer(R"({"players":{"online":2,"max":9}})");
    std::deque<Bytes> chunks;
    // One byte per receive splits the lengths, the id and the text at every possible place, so a
    // reader that expects a full field from one receive fails.
    for (const std::uint8_t b : answer) chunks.push_back({b});
    ScriptedReader in(chunks);
    const auto counts = read_status_answer(in);
    ASSERT_TRUE(counts) << counts.error().message;
    EXPECT_EQ(*counts, (PlayerCounts{2, 9}));
    // Nothing may be left over, as the pong is read from the same stream next.
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(StatusWire, MalformedStatusAnswersFail) {
    const std::string good = R"({"players":{"online":1}})";
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // 0xFFFFFFFF is -1 as a signed 32-bit length. In the run of 0xFF bytes each one has its
    // continuation bit set, so the number never ends. The 65 arrays sit inside the outer object,
    // which makes 66 levels.
    const Case cases[] = {
        {"negative text length", status_answer(good, 0xFFFFFFFFu)},
        {"text longer than the bound", status_answer(good, kMaxStatusText + 1)},
        {"invalid UTF-8", status_answer("{\"description\":\"\xFF\"}")},
        {"not JSON", status_answer("players")},
        // Counts and all, but each of its brackets costs a frame and a node.
        {"nested past the bound",
         status_answer(R"({"players":{"online":1},"description":)" + std::string(65, '[') + std::string(65, ']') + "}")},
        {"VarInt of more than five bytes", Bytes(8, 0xFF)},
        {"cut short", [&] {
             Bytes b = status_answer(good);
             // Both lengths still announce the missing byte, so the reader runs out of input in
             // the middle of the text.
             b.pop_back();
             return b;
         }()},
    };
    for (const Case& c : cases) {
        ScriptedReader in(c.bytes);
        EXPECT_FALSE(read_status_answer(in)) << c.what;
    }
    // A text at the bound is read.
    std::string padded = good;
    // JSON allows trailing spaces, so padding reaches the exact bound without changing the
    // content; one byte more is refused above.
    padded.resize(static_cast<std::size_t>(kMaxStatusText), ' ');
    ScriptedReader at_bound(status_answer(padded));
    EXPECT_TRUE(read_status_answer(at_bound));
}

TEST(StatusWire, PongMustCarryIdOneAndThePayloadSent) {
    const std::uint64_t payload = 0x8877665544332211ull;
    const auto body = ping_body(payload);
    const Bytes pong = [&] {
        Bytes b{kPingLength};
        b.insert(b.end(), body.begin(), body.end());
        return b;
    }();
    {
        ScriptedReader in(pong);
        EXPECT_TRUE(read_pong(in, payload));
    }
    // Index 0 is the length, 1 the id and 2 to 9 the payload. Altering the first and the last
    // payload byte catches a comparison that covers only part of the eight.
    Bytes wrong_id = pong;
    wrong_id[1] = 0x02;
    Bytes wrong_payload = pong;
    wrong_payload.back() ^= 0x01;
    Bytes first_byte_differs = pong;
    first_byte_differs[2] ^= 0x80;
    const Bytes cut{pong.begin(), pong.end() - 1};
    for (const Bytes& bytes : {wrong_id, wrong_payload, first_byte_differs, cut}) {
        ScriptedReader in(bytes);
        EXPECT_FALSE(read_pong(in, payload));
    }
}

}  // namespace
