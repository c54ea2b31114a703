/*
 * Calls packet::server_is_alive against a loopback peer with a scripted answer, against a closed
 * port and with no stream at all, and pins the failure text of each. The peer takes the handshake,
 * sends the answer and keeps what it received, so a test can also see which kind of exchange the
 * client asked for.
 */
#include <gtest/gtest.h>

#include "packet/impl/packet.hpp"
#include "platform/os_error.hpp"
#include "support/loopback_peer.hpp"
#include "support/test_stream.hpp"
#include "wire_bytes.hpp"

using namespace quill;

namespace {

using test::kHandshakeLength;

TEST(ServerIsAlive, ScriptedAnswers) {
    struct Case {
        std::vector<std::uint8_t> answer;
        std::string message;
    };
    const std::string refusal = "Сервер на обслуживании";
    // A zero byte for "not admitted", then the text's length and bytes. The length counts UTF-8
    // bytes: 20 Cyrillic letters and 2 spaces make 42. It must stay below 128 to be a VarInt of
    // one byte.
    std::vector<std::uint8_t> refused{0x00, static_cast<std::uint8_t>(refusal.size())};
    refused.insert(refused.end(), refusal.begin(), refusal.end());
    const std::vector<Case> cases{
        {{0x01, 0x00}, "not ping answered"},
        {refused, refusal},  // the server's text, not "not ping answered"
        {{0x01, 0x07}, "Invalid boolean: 7"},
        {{0x01}, "failed to fill whole buffer"},
    };
    for (const auto& c : cases) {
        test::LoopbackPeer peer(kHandshakeLength, c.answer);
        auto alive = packet::server_is_alive(test::stream_to(peer.port()));
        ASSERT_FALSE(alive);
        EXPECT_EQ(alive.error().message, c.message);
        // Kind 0 is the last byte of the handshake.
        EXPECT_EQ(peer.received().back(), 0x00);
    }
}

TEST(ServerIsAlive, ServerDownAndNoContext) {
    auto down = packet::server_is_alive(test::stream_to(test::closed_port()));
    ASSERT_FALSE(down);
#ifdef _WIN32
    EXPECT_EQ(down.error().message, platform::os_error_text(10061));  // WSAECONNREFUSED
#else
    EXPECT_EQ(down.error().message, "Connection refused (os error 111)");
#endif

    auto no_context = packet::server_is_alive(std::nullopt);
    ASSERT_FALSE(no_context);
    EXPECT_EQ(no_context.error().kind, ErrorKind::NotConnected);
    EXPECT_EQ(no_context.error().message, "Stream not created");
}

}  // namespace
