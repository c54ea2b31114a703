/*
 * Checks how a connection is set up: turning configuration into a Stream, choosing an address,
 * sending the handshake and reading the peer's answer. The handshake tests run stream::connect
 * against a LoopbackPeer on the local machine and compare the bytes it received or the error that
 * its scripted answer causes. The open_socket tests replace name resolution and connecting with
 * functions in a Dialer, so slow resolvers and dead addresses can be produced at will and held
 * against an ExchangeDeadline. These two tests run on real time, so their limits are written as
 * upper bounds rather than exact durations.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/os_error.hpp"
#include "stream/codec.hpp"
#include "stream/connection.hpp"
#include "support/countdown.hpp"
#include "support/loopback_peer.hpp"
#include "support/test_stream.hpp"

using namespace quill;
using quill::test::LoopbackPeer;

namespace {

using test::kHandshakeLength;

// Builds the expected message independently of the codec: the masked value in big-endian order,
// the modulus as a length-prefixed integer, then the kind. The fixed 81 02 is the VarInt for 257
// and the 00 is the sign byte, so this fits only a 256-byte modulus whose top bit is set, 264
// bytes in total. The stream must carry a public key, since it is dereferenced without a check.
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
    // These literals do not come from expected_handshake, so a byte-order mistake made both there
    // and in the code under test would still show here.
    EXPECT_EQ(received[1], 0x34);
}

// The answer starts with a boolean. False is followed by a length-prefixed text, which becomes the
// message of a NotConnected error. The other cases break that form at successive points: a boolean
// that is neither 0 nor 1, a text that is not UTF-8, and no answer at all.
TEST(Handshake, AdmissionAnswers) {
    struct Case {
        std::vector<std::uint8_t> answer;
        ErrorKind kind;
        std::string message;
    };
    std::vector<std::uint8_t> refusal{0x00, 0x0C};
    const std::string text = "Нет доступа";  // 21 bytes of UTF-8
    // The text's size in bytes replaces the second byte. One byte is enough for the prefix because
    // 21 is below 128; a text of 128 bytes or more would need a longer VarInt.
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

// The peer is listening and would admit the client, so the zero time-out is the only reason left
// for the failure.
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

// Zero is refused and negative values become the largest unsigned value. The smallest integer
// shows that this is not a plain reinterpretation of the bits, which would give 2147483648 for it;
// -1 alone could not tell the two apart.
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
    // The refusing address has to stand first. In the other order the first attempt would succeed
    // and nothing would be skipped.
    refusing.insert(refusing.end(), listening.begin(), listening.end());
    auto socket = stream::connect_first(refusing);
    ASSERT_TRUE(socket) << socket.error().message;
    stream::SocketWriter writer(std::move(*socket));
    // Sending a byte shows that the returned socket really leads to the listening peer.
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

    // An empty list has no failed attempt whose error could be reported, so it has a message of
    // its own.
    EXPECT_EQ(stream::connect_first({}).error().message, "could not resolve to any addresses");

    // The port does not matter here: names under .invalid are reserved never to resolve, so the
    // failure comes before any connect.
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

// A name with many addresses that never answer: each connect attempt gets only what the ones
// before it left, and the attempts stop at the deadline, however many addresses remain. The dead
// addresses here take the whole time they are given, as unanswered ones do.
TEST(OpenSocket, ConnectAttemptsShareTheDeadline) {
    struct Case {
        std::string name;
        std::optional<std::uint32_t> attempt_ms;
    };
    // With the 400 ms bound the attempts get about 400, 400 and at most 200 ms of the 1000 ms
    // deadline. Without a bound the first attempt may take all of it. Both runs therefore end well
    // before the ten addresses are used up.
    for (const Case& c : {Case{"attempts of at most 400 ms", 400}, Case{"attempts without a bound of their own", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> granted;
        const stream::Dialer dead{
            .resolve = [](std::string_view, std::uint16_t port) -> Result<std::vector<platform::SocketAddress>> {
                // Ten copies of one valid address are enough, because the connect function below
                // opens no socket.
                return std::vector<platform::SocketAddress>(10, platform::resolve("127.0.0.1", port).value().front());
            },
            .connect = [&](const platform::SocketAddress&, std::optional<std::uint32_t> timeout_ms) -> Result<platform::Socket> {
                // A deadline is running, so an attempt must be given a time-out even when the
                // caller set no bound of its own.
                EXPECT_TRUE(timeout_ms);
                granted.push_back(timeout_ms.value_or(0));
                std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms.value_or(0)));
                return fail(ErrorKind::Os, "timed out");
            },
        };
        stream::ExchangeDeadline deadline(2000);
        // These 1000 ms are the budget that the sum of the granted times is compared with below.
        deadline.restart(std::chrono::milliseconds(1000));
        const auto socket = stream::open_socket("many.example", 1, deadline, c.attempt_ms, dead);
        ASSERT_FALSE(socket);
        EXPECT_EQ(socket.error().message, "The exchange took too long");
        ASSERT_FALSE(granted.empty());
        EXPECT_LT(granted.size(), 10u);
        std::uint64_t total = 0;
        for (const auto ms : granted) {
            EXPECT_LE(ms, c.attempt_ms.value_or(1000));
            total += ms;
        }
        EXPECT_LE(total, 1000u + granted.size());  // each attempt rounds its share up to a whole millisecond
    }
}

// The system's resolver has no time-out of its own: a name it keeps waiting on ends the exchange
// at its deadline, not when the resolver gives up.
TEST(OpenSocket, NameResolutionEndsAtTheDeadline) {
    // The count of one keeps the resolver blocked until count_down. It is shared because
    // open_socket returns at the deadline while the resolver is still waiting, so the object has
    // to outlive this test's own use of it; the lambda holds a copy of the pointer.
    auto released = std::make_shared<test::Countdown>(1);
    const stream::Dialer hanging{
        .resolve = [released](std::string_view, std::uint16_t) -> Result<std::vector<platform::SocketAddress>> {
            released->wait();
            return fail(ErrorKind::Other, "failed to lookup address information: too late");
        },
        .connect = [](const platform::SocketAddress&, std::optional<std::uint32_t>) -> Result<platform::Socket> {
            // Neither call below obtains an address, so reaching this function is a failure in
            // itself.
            ADD_FAILURE() << "connected without an address";
            return fail(ErrorKind::Other, "no");
        },
    };
    stream::ExchangeDeadline deadline(2000);
    deadline.restart(std::chrono::milliseconds(300));
    const auto socket = stream::open_socket("slow.example", 1, deadline, 3000, hanging);
    // This stands before the assertions because a failed ASSERT leaves the test at once and the
    // resolver's thread would stay blocked. The second half needs it too: once the count is zero,
    // wait returns immediately, whereas a call without a deadline would otherwise hang.
    released->count_down();  // the resolver's thread ends on its own, holding what it needs
    ASSERT_FALSE(socket);
    EXPECT_EQ(socket.error().message, "The exchange took too long");

    // Without a deadline the resolver's own answer is waited for.
    stream::ExchangeDeadline none(2000);
    none.restart(std::nullopt);
    const auto unresolved = stream::open_socket("slow.example", 1, none, std::nullopt, hanging);
    ASSERT_FALSE(unresolved);
    EXPECT_EQ(unresolved.error().message, "failed to lookup address information: too late");
}

// The handshake carries the key's modulus, so without a key there is nothing complete to send. The
// error kind differs as well: a refused connection would be Os, not NotConnected.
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
    // Each failed configuration is paired with a valid one, so either failure alone is shown to
    // prevent a stream.
    EXPECT_FALSE(stream::make_stream(fail(ErrorKind::InvalidData, "bad"), env));
    EXPECT_FALSE(stream::make_stream(state, fail(ErrorKind::InvalidData, "bad")));
}

}  // namespace
