#include <gtest/gtest.h>

#include <thread>

#include "packet/impl/auth.hpp"
#include "packet/impl/launcher.hpp"
#include "packet/impl/packet.hpp"
#include "quill_build_settings.hpp"
#include "stream/codec.hpp"
#include "support/reference_server.hpp"

using namespace quill;
using namespace std::chrono_literals;

namespace {

Result<stream::Connection> raw_connection(std::uint16_t port) {
    auto addresses = platform::resolve("127.0.0.1", port);
    if (!addresses) return std::unexpected(addresses.error());
    auto socket = stream::connect_first(*addresses);
    if (!socket) return std::unexpected(socket.error());
    auto copy = socket->duplicate();
    if (!copy) return std::unexpected(copy.error());
    (void)socket->set_receive_timeout_ms(5000);
    return stream::Connection{stream::SocketWriter(std::move(*copy)), stream::SocketReader(std::move(*socket))};
}

TEST(LauncherServer, RefusesWithARussianText) {
    test::ReferenceServer server;
    struct Case {
        stream::Stream stream;
        std::uint8_t kind;
        std::string starts_with;
    };
    auto wrong_magic = server.stream();
    wrong_magic.handshake_value ^= 0x01000000;  // outside the masked bytes
    auto wrong_key = server.stream();
    wrong_key.public_key->modulus.back() ^= 0x01;
    const std::vector<Case> cases{
        {wrong_magic, 0, "Версия лаунчера не поддерживается"},
        {wrong_key, 0, "Ключ лаунчера не подходит"},
        {server.stream(), 200, "Запрос типа 200 этим сервером не обслуживается"},
    };
    for (const auto& c : cases) {
        auto connection = stream::connect(c.stream, c.kind);
        ASSERT_FALSE(connection);
        EXPECT_EQ(connection.error().kind, ErrorKind::NotConnected);
        EXPECT_TRUE(connection.error().message.starts_with(c.starts_with)) << connection.error().message;
    }
}

TEST(LauncherServer, BadClientsCostOnlyTheirConnection) {
    test::ReferenceServer server(300ms);

    // Garbage: a modulus length far beyond any key.
    auto garbage = raw_connection(server.port());
    ASSERT_TRUE(garbage);
    ASSERT_TRUE(stream::write_all(garbage->writer, std::vector<std::uint8_t>{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}));

    // A stalled client: half a handshake, then silence.
    auto stalled = raw_connection(server.port());
    ASSERT_TRUE(stalled);
    ASSERT_TRUE(stream::write_all(stalled->writer, std::vector<std::uint8_t>{1, 2}));

    // A client that vanishes mid-handshake.
    {
        auto vanishing = raw_connection(server.port());
        ASSERT_TRUE(vanishing);
        ASSERT_TRUE(stream::write_all(vanishing->writer, std::vector<std::uint8_t>{1, 2, 3, 4, 0x81, 0x02, 0x00}));
    }

    // The garbage connection is closed by the server.
    std::uint8_t byte = 0;
    auto closed = garbage->reader.receive(std::span(&byte, 1));
    EXPECT_TRUE(!closed || *closed == 0);

    // Meanwhile a good client is served, and after the stall's time-out the stalled one is closed.
    auto alive = packet::server_is_alive(server.stream());
    ASSERT_TRUE(alive) << alive.error().message;
    auto stall_end = stalled->reader.receive(std::span(&byte, 1));
    EXPECT_TRUE(!stall_end || *stall_end == 0);
    EXPECT_TRUE(packet::server_is_alive(server.stream()).value_or(false));
}

TEST(LauncherServer, BadLauncherDigestCostsOnlyItsConnection) {
    const std::vector<std::uint8_t> offered{1, 2, 3};
    test::ReferenceServer server(15s, offered);
    // 2049 bytes announced, beyond the field's maximum: the server answers nothing and closes.
    auto too_long = stream::connect(server.stream(), 1);
    ASSERT_TRUE(too_long) << too_long.error().message;
    ASSERT_TRUE(stream::write_all(too_long->writer, std::vector<std::uint8_t>{0x81, 0x10}));
    EXPECT_FALSE(stream::read_bool(too_long->reader));

    // Bytes that do not decrypt under the server's key are answered exactly like a digest that
    // differs, so that no client learns whether chosen bytes decrypt.
    for (const std::size_t size : {std::size_t{16}, std::size_t{256}}) {
        auto connection = stream::connect(server.stream(), 1);
        ASSERT_TRUE(connection) << connection.error().message;
        ASSERT_TRUE(stream::write_bytes(connection->writer, std::vector<std::uint8_t>(size, 0x01), 2048));
        EXPECT_EQ(stream::read_bool(connection->reader).value_or(false), true) << size;
    }
    auto image = packet::launcher_update(server.stream(), std::vector<std::uint8_t>{9});
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(*image, offered);
}

// A length of zero announces zero bytes; it is not a size hint asking for a length prefix.
TEST(LauncherServer, ZeroLengthArraysReadNothing) {
    test::ReferenceServer server;
    const auto magic = static_cast<std::uint32_t>(test::kTestMagic) ^ build_settings::kHandshakeMask;
    const std::vector<std::uint8_t> magic_bytes{static_cast<std::uint8_t>(magic >> 24), static_cast<std::uint8_t>(magic >> 16),
                                                static_cast<std::uint8_t>(magic >> 8), static_cast<std::uint8_t>(magic)};

    // An empty modulus, then the kind: the server refuses the key at once.
    auto empty_key = raw_connection(server.port());
    ASSERT_TRUE(empty_key);
    auto handshake = magic_bytes;
    handshake.insert(handshake.end(), {0x00, 0x00});
    ASSERT_TRUE(stream::write_all(empty_key->writer, handshake));
    EXPECT_EQ(stream::read_bool(empty_key->reader).value_or(true), false);
    auto refusal = stream::read_string(empty_key->reader);
    ASSERT_TRUE(refusal) << refusal.error().message;
    EXPECT_TRUE(refusal->starts_with("Ключ лаунчера не подходит")) << *refusal;

    // Authorize with an empty login and an empty encrypted password: a prompt "no".
    auto empty_password = stream::connect(server.stream(), 2);
    ASSERT_TRUE(empty_password);
    EXPECT_EQ(stream::read_bool(empty_password->reader).value_or(false), true);
    ASSERT_TRUE(stream::write_all(empty_password->writer, std::vector<std::uint8_t>{0x00, 0x00}));
    EXPECT_EQ(stream::read_bool(empty_password->reader).value_or(true), false);
}

TEST(LauncherServer, BadSignInClientsCostOnlyTheirConnection) {
    test::ReferenceServer server(300ms);
    const std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> clients{
        {2, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},        // a login of 2 GiB announced
        {2, {0x05, 'a', 'b', 'c', 'd', 'e', 0x81}},  // an encrypted password cut short
        {2, {0x02, 0xC3, 0x28, 0x00}},               // a login that is not UTF-8
        {3, {0x41}},                                 // a refresh token longer than its field
        {4, {0x05, 'a'}},                            // an access token, then silence
        {5, {0x80}},                                 // half a VarInt
        {7, {0x80, 0x02}},                           // a 256-byte token, beyond its field
        {7, {0x05, 'a', 'b'}},                       // a token cut short
    };
    for (const auto& [kind, bytes] : clients) {
        auto connection = stream::connect(server.stream(), kind);
        ASSERT_TRUE(connection) << int(kind);
        if (kind == 2) {
            ASSERT_TRUE(stream::read_bool(connection->reader).value_or(false));
        }
        ASSERT_TRUE(stream::write_all(connection->writer, bytes));
        // The server answers no status and closes, at the latest after its time-out.
        EXPECT_FALSE(stream::read_bool(connection->reader)) << int(kind);
    }
    EXPECT_TRUE(packet::server_is_alive(server.stream()).value_or(false));
    auto profile = packet::try_authorize(server.stream(), "visitor", "visitor-pass");
    EXPECT_TRUE(profile) << profile.error().message;
}

// Connections that never send a byte do not keep real clients out: at the cap the oldest idle one
// makes room.
TEST(LauncherServer, IdleConnectionsDoNotLockOutRealClients) {
    test::ReferenceServer server([](server::ServerSetup& setup) { setup.max_connections = 8; });
    std::vector<stream::Connection> idle;
    for (int i = 0; i < 40; ++i) {
        auto connection = raw_connection(server.port());
        ASSERT_TRUE(connection);
        idle.push_back(std::move(*connection));
    }
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(packet::server_is_alive(server.stream()).value_or(false)) << i;
}

TEST(LauncherServer, ManyConcurrentClients) {
    test::ReferenceServer server;
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int i = 0; i < 16; ++i) {
        clients.emplace_back([&] {
            if (packet::server_is_alive(server.stream()).value_or(false)) ++answered;
        });
    }
    for (auto& c : clients) c.join();
    EXPECT_EQ(answered, 16);
}

}  // namespace
