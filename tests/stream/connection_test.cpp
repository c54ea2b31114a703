#include <gtest/gtest.h>

#include "platform/os_error.hpp"
#include "stream/codec.hpp"
#include "stream/connection.hpp"
#include "support/loopback_peer.hpp"
#include "support/test_stream.hpp"

using namespace quill;
using quill::test::LoopbackPeer;

namespace {

using test::kHandshakeLength;

std::vector<std::uint8_t> expected_handshake(const stream::Stream& s, std::uint8_t kind) {
    const auto value = static_cast<std::uint32_t>(s.handshake_value) ^ s.handshake_mask;
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                    static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    bytes.push_back(0x81);
    bytes.push_back(0x02);
    bytes.push_back(0x00);
    bytes.insert(bytes.end(), s.public_key->modulus.begin(), s.public_key->modulus.end());
    bytes.push_back(kind);
    return bytes;
}

TEST(Handshake, BytesAsThePeerReceivesThem) {
    LoopbackPeer peer(kHandshakeLength, {0x01});
    const auto s = test::stream_to(peer.port());
    auto connection = stream::connect(s, 5);
    ASSERT_TRUE(connection) << connection.error().message;
    const auto received = peer.received();
    EXPECT_EQ(received, expected_handshake(s, 5));
    // The mask changes the two low bytes only.
    EXPECT_EQ(received[0], 0x12);
    EXPECT_EQ(received[1], 0x34);
}

TEST(Handshake, AdmissionAnswers) {
    struct Case {
        std::vector<std::uint8_t> answer;
        ErrorKind kind;
        std::string message;
    };
    std::vector<std::uint8_t> refusal{0x00, 0x0C};
    const std::string text = "Нет доступа";  // 21 bytes of UTF-8
    refusal[1] = static_cast<std::uint8_t>(text.size());
    refusal.insert(refusal.end(), text.begin(), text.end());
    const std::vector<Case> cases{
        {refusal, ErrorKind::NotConnected, text},
        {{0x05}, ErrorKind::InvalidData, "Invalid boolean: 5"},
        {{0x00, 0x02, 0xFF, 0xFE}, ErrorKind::InvalidData, "invalid utf-8 sequence of 1 bytes from index 0"},
        {{}, ErrorKind::UnexpectedEof, "failed to fill whole buffer"},
    };
    for (const auto& c : cases) {
        LoopbackPeer peer(kHandshakeLength, c.answer);
        auto connection = stream::connect(test::stream_to(peer.port()), 0);
        ASSERT_FALSE(connection);
        EXPECT_EQ(connection.error().kind, c.kind);
        EXPECT_EQ(connection.error().message, c.message);
    }
}

TEST(Connect, ZeroTimeoutRefusedAfterTheConnectionIsMade) {
    LoopbackPeer peer(kHandshakeLength, {0x01});
    auto s = test::stream_to(peer.port());
    s.timeout_ms = 0;
    auto connection = stream::connect(s, 0);
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().message, "cannot set a 0 duration timeout");
    // The peer saw a connection that closed without a byte.
    EXPECT_TRUE(peer.received().empty());
}

TEST(Connect, TimeoutValues) {
    EXPECT_EQ(stream::effective_timeout_ms(1).value(), 1u);
    EXPECT_EQ(stream::effective_timeout_ms(2147483647).value(), 2147483647u);
    EXPECT_EQ(stream::effective_timeout_ms(-1).value(), 4294967295u);
    EXPECT_EQ(stream::effective_timeout_ms(-2147483648).value(), 4294967295u);
    EXPECT_FALSE(stream::effective_timeout_ms(0));
}

TEST(Connect, FirstRefusingAddressIsSkipped) {
    LoopbackPeer peer(1, {});
    auto refusing = platform::resolve("127.0.0.1", test::closed_port()).value();
    auto listening = platform::resolve("127.0.0.1", peer.port()).value();
    refusing.insert(refusing.end(), listening.begin(), listening.end());
    auto socket = stream::connect_first(refusing);
    ASSERT_TRUE(socket) << socket.error().message;
    stream::SocketWriter writer(std::move(*socket));
    ASSERT_TRUE(stream::write_byte(writer, 0x2A));
    EXPECT_EQ(peer.received(), std::vector<std::uint8_t>{0x2A});
}

TEST(Connect, Failures) {
    auto refused = stream::connect(test::stream_to(test::closed_port()), 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::Os);
#ifdef _WIN32
    EXPECT_EQ(refused.error().message, platform::os_error_text(10061));  // WSAECONNREFUSED
#else
    EXPECT_EQ(refused.error().message, "Connection refused (os error 111)");
#endif

    EXPECT_EQ(stream::connect_first({}).error().message, "could not resolve to any addresses");

    auto unresolved = test::stream_to(1);
    unresolved.host = "no-such-host.invalid";
    auto lookup = stream::connect(unresolved, 0);
    ASSERT_FALSE(lookup);
#ifdef _WIN32
    // The resolver's failures are Winsock errors (WSAHOST_NOT_FOUND, or WSANO_DATA for a name without addresses).
    EXPECT_TRUE(lookup.error().message == platform::os_error_text(11001) || lookup.error().message == platform::os_error_text(11004))
        << lookup.error().message;
#else
    EXPECT_TRUE(lookup.error().message.starts_with("failed to lookup address information: ")) << lookup.error().message;
#endif
}

TEST(Connect, AbsentServerKeyFailsBeforeAnythingIsSent) {
    // A port where nothing listens: had it tried to connect, the failure would be "refused".
    auto connection = stream::connect(test::stream_to(test::closed_port(), std::nullopt), 0);
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().kind, ErrorKind::NotConnected);
    EXPECT_EQ(connection.error().message, "The launcher server's public key is not available in this build");
}

TEST(MakeStream, NeedsBothConfigurations) {
    const config::ConfigStateResult state = config::ConfigState{test::sample_key(), {}};
    config::ProtocolEnv env;
    env.connection = {"example.test", "ignored.test", 4242};
    env.timeout.connection = 700;
    env.handshake.magic_value = 99;
    auto s = stream::make_stream(state, env);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->host, "example.test");  // addr_to_server, not server_address
    EXPECT_EQ(s->port, 4242);
    EXPECT_EQ(s->timeout_ms, 700);
    EXPECT_EQ(s->handshake_value, 99);
    EXPECT_FALSE(stream::make_stream(fail(ErrorKind::InvalidData, "bad"), env));
    EXPECT_FALSE(stream::make_stream(state, fail(ErrorKind::InvalidData, "bad")));
}

}  // namespace
