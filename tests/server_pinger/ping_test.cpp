/*
 * Drives the ping path from a list of addresses to a list of statuses, over real loopback sockets,
 * against scripted peers and servers that can be told to misbehave. Time and connecting are
 * injected: the harness gives ping_servers a hand-moved clock and a counting connect, and keeps
 * one cache across its calls, so ageing and reuse are checked without waiting. Servers start
 * first, because their ports are known only afterwards, and a redirect is set before the ping. The
 * command tests send the same work through the dispatcher as JSON. A server that fails gives a
 * zero status in its own slot, while arguments of the wrong shape fail the whole call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <sstream>
#include <stdexcept>

#include "commands/dispatcher.hpp"
#include "server_pinger/server_pinger.hpp"
#include "server_pinger/status_wire.hpp"
#include "status_server.hpp"
#include "support/loopback_peer.hpp"

using namespace quill;
using namespace quill::server_pinger;
using namespace std::chrono_literals;

namespace {

using TimePoint = std::chrono::steady_clock::time_point;

// A clock that moves only when the test moves it, and a connect that counts its calls and goes to
// the real loopback port (or, when `redirect` is set, to that port whatever the address says).
struct Harness {
    // Atomic, like the counter below, because the exchanges run at the same time and may read the
    // clock or connect from several threads.
    std::atomic<TimePoint> now{TimePoint{} + 1000h};
    std::atomic<int> connects{0};
    std::optional<std::uint16_t> redirect;
    ServerStatusCache cache;

    // The returned function reads through `this`, so the harness must outlive every ping that uses
    // it, and a change to `now` shows at the next reading.
    MonotonicClock clock() {
        return [this] { return now.load(); };
    }
    // The count goes up before the connection is tried, so refused connections count too. Answers
    // taken from the cache never get here, which is how the tests tell reuse from a new request.
    StatusConnect connect() {
        return [this](std::string_view host, std::int32_t port, const stream::ExchangeDeadline& deadline) -> Result<platform::Socket> {
            ++connects;
            if (redirect) return connect_game_server("127.0.0.1", *redirect, deadline);
            return connect_game_server(host, port, deadline);
        };
    }
    // Each call shares the harness's cache, so a second ping in the same test sees what the first
    // one stored.
    std::vector<ServerStatus> ping(const std::vector<ServerAddress>& servers) {
        return ping_servers(servers, cache, clock(), connect());
    }
};

// Port 0 lets the system pick a free port for each listener, so tests cannot collide on fixed
// numbers; the real ones are read back through ports(). A failed start throws, which ends the test
// before an absent server is dereferenced.
std::unique_ptr<server::GameStatusServer> stand_in(server::StatusServerSetup setup, std::size_t ports = 1) {
    auto started = server::GameStatusServer::start(std::move(setup), std::vector<std::uint16_t>(ports, 0));
    if (!started) throw std::runtime_error(started.error());
    return std::move(*started);
}

// The last field marks the server active; the tests spell out the whole address when they want an
// inactive one.
ServerAddress on(std::uint16_t port) { return {"127.0.0.1", port, true}; }

TEST(Ping, ExchangeBytesOnTheWire) {
    // The peer answers a valid status, then a pong that cannot carry the random payload.
    std::vector<std::uint8_t> answer{0x00};
    const std::string text = R"({"players":{"online":5,"max":9}})";
    // The text is 32 bytes, so its length is the single byte 0x20. With the packet id and that
    // length byte the body is 34 bytes, and the whole packet 35.
    append_varint(answer, static_cast<std::uint32_t>(text.size()));
    answer.insert(answer.end(), text.begin(), text.end());
    std::vector<std::uint8_t> packet;
    append_varint(packet, static_cast<std::uint32_t>(answer.size()));
    packet.insert(packet.end(), answer.begin(), answer.end());
    // The first step covers 18 bytes, the 16 of the handshake and the 2 of the status request. The
    // second covers the ping's 10: a length byte, the id and eight payload bytes. Together they
    // make the 28 bytes checked below.
    test::LoopbackPeer peer({{16 + 2, packet}, {1 + 9, {0x09, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}}});

    Harness h;
    // The handshake must name port 25565 to match the fixed bytes below, while the connection
    // itself has to go to whatever port the peer was given.
    h.redirect = peer.port();
    // The counts 5 and 9 arrived intact, yet the result is all zero: without a matching pong the
    // whole status is dropped, not just the ping time.
    EXPECT_EQ(h.ping({{"127.0.0.1", 25565, true}}), std::vector<ServerStatus>{ServerStatus{}});
    const auto got = peer.received();
    ASSERT_EQ(got.size(), 28u);
    // 0x0F counts the 15 bytes after it up to the first 0x01: id, one byte, address length, nine
    // address bytes, two port bytes (0x63DD is 25565) and a final byte. The last two bytes are the
    // status request.
    const std::vector<std::uint8_t> handshake_and_request{0x0F, 0x00, 0x05, 0x09, '1', '2', '7', '.', '0', '.',
                                                          '0',  '.',  '1',  0x63, 0xDD, 0x01, 0x01, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + 18), handshake_and_request);
    // Only the ping's length and id can be compared, since the eight bytes after them are random.
    EXPECT_EQ(got[18], 0x09);
    EXPECT_EQ(got[19], 0x01);
}

TEST(Ping, AnswersAndEveryMisbehaviourAtOnce) {
    const auto good = stand_in({.online = 7, .max_online = 50});
    // A maximum of 0 must not be taken for a failure: this server still has to come out active.
    const auto only_online = stand_in({.online = 5, .max_online = 0});
    std::vector<std::unique_ptr<server::GameStatusServer>> bad;
    for (const auto mode : {server::Misbehaviour::NoPong, server::Misbehaviour::WrongPongPayload, server::Misbehaviour::WrongPacketId,
                            server::Misbehaviour::InvalidUtf8, server::Misbehaviour::EndlessVarInt,
                            server::Misbehaviour::HugeLength, server::Misbehaviour::Trickle}) {
        // The trickle's bytes come well inside each read's time-out; only the whole exchange's
        // deadline (kExchangeDeadline) ends it.
        bad.push_back(stand_in({.online = 3, .max_online = 4, .misbehave = mode, .trickle_interval = 100ms}));
    }
    std::vector<ServerAddress> servers{on(good->ports()[0]), on(only_online->ports()[0]), on(test::closed_port())};
    // The list ends up with ten entries: two that answer at 0 and 1, the closed port at 2, and the
    // seven misbehaving servers at 3 to 9. The loop at the end relies on this order.
    for (const auto& server : bad) servers.push_back(on(server->ports()[0]));

    Harness h;
    const auto statuses = h.ping(servers);
    ASSERT_EQ(statuses.size(), servers.size());
    EXPECT_EQ(statuses[0].online, 7);
    EXPECT_EQ(statuses[0].max_online, 50);
    EXPECT_TRUE(statuses[0].active);
    EXPECT_EQ(statuses[1], (ServerStatus{5, 0, 0, true}));  // the clock stands still: a ping of 0
    for (std::size_t i = 2; i < statuses.size(); ++i) EXPECT_EQ(statuses[i], ServerStatus{}) << "server " << i;
}

TEST(Ping, ResultsKeepTheListOrderWhenLaterServersAnswerFirst) {
    const auto slow = stand_in({.online = 1, .delay = 400ms});
    const auto fast = stand_in({.online = 2});
    const auto middle = stand_in({.online = 3, .delay = 200ms});
    Harness h;
    // With the exchanges running together the answers come in the order fast, middle, slow, so
    // results appended on arrival would read 2, 3, 1. The inactive entry must still hold slot 2
    // and not shift the one after it.
    const auto statuses = h.ping({on(slow->ports()[0]), on(fast->ports()[0]), {"127.0.0.1", 1, false}, on(middle->ports()[0])});
    ASSERT_EQ(statuses.size(), 4u);
    EXPECT_EQ(statuses[0].online, 1);
    EXPECT_EQ(statuses[1].online, 2);
    EXPECT_EQ(statuses[2], ServerStatus{});
    EXPECT_EQ(statuses[3].online, 3);
}

TEST(Ping, AnswersAreReusedForLessThanThreeHundredSeconds) {
    const auto server = stand_in({.online = 4, .max_online = 8});
    const auto dead = test::closed_port();
    Harness h;
    // The closed port is in the list to show that a failure is remembered like an answer. Only the
    // connect counter can show this, as nothing listens there to count it.
    const std::vector<ServerAddress> servers{on(server->ports()[0]), on(dead)};
    const auto first = h.ping(servers);
    EXPECT_TRUE(first[0].active);
    EXPECT_EQ(first[1], ServerStatus{});
    EXPECT_EQ(h.connects, 2);

    h.now = h.now.load() + 299s + 999ms;  // aged 299 whole seconds: both answers, the failure too, come from memory
    // The comparison covers the ping time and the zero status as well, so the whole earlier result
    // must come back.
    EXPECT_EQ(h.ping(servers), first);
    EXPECT_EQ(h.connects, 2);
    EXPECT_EQ(server->accepted(), 1u);

    h.now = h.now.load() + 1ms;  // aged 300 seconds: asked again
    EXPECT_EQ(h.ping(servers)[0].online, 4);
    // Two connects from the first round and two from this one: the failure has expired together
    // with the answer.
    EXPECT_EQ(h.connects, 4);
}

TEST(Ping, AnEntryStoredAfterNowCountsAsFresh) {
    Harness h;
    const ServerStatus remembered{9, 9, 9, true};
    // The entry's age is minus ten seconds here. An age that wrapped round to a huge unsigned
    // number would look expired and cause a connect.
    h.cache.store("example.invalid", 1, remembered, h.now.load() + 10s);
    EXPECT_EQ(h.ping({{"example.invalid", 1, true}}), std::vector<ServerStatus>{remembered});
    EXPECT_EQ(h.connects, 0);
}

// A page script asking for ever new addresses must not grow the cache for the whole run: past its
// bound, a new server first drops the answers that are no longer fresh, then the oldest.
TEST(Ping, TheCacheRemembersABoundedNumberOfServers) {
    ServerStatusCache cache;
    const auto now = TimePoint{} + 1000h;
    const ServerStatus answer{1, 2, 3, true};
    // An age of exactly 300 seconds is already stale, so this entry is the first to go, although
    // the next one is still fresh.
    cache.store("stale", 1, answer, now - 300s);
    cache.store("oldest", 1, answer, now - 10s);
    // Counting from 2 allows for the two entries above, so the cache is exactly full when the loop
    // ends.
    for (std::size_t i = 2; i < ServerStatusCache::kMaxEntries; ++i) cache.store("s" + std::to_string(i), 1, answer, now);
    ASSERT_EQ(cache.size(), ServerStatusCache::kMaxEntries);

    cache.store("new", 1, answer, now);  // takes the stale one's place
    EXPECT_EQ(cache.size(), ServerStatusCache::kMaxEntries);
    // Had the cache dropped an arbitrary entry, or a fresh one before the stale one, this could be
    // gone already.
    EXPECT_EQ(cache.fresh("oldest", 1, now), answer);
    cache.store("newer", 1, answer, now);  // takes the oldest one's
    EXPECT_EQ(cache.size(), ServerStatusCache::kMaxEntries);
    // No stale entry is left by now, so the ten-second-old one goes, being older than those stored
    // at `now`.
    EXPECT_FALSE(cache.fresh("oldest", 1, now));
    EXPECT_EQ(cache.fresh("new", 1, now), answer);
    EXPECT_EQ(cache.fresh("newer", 1, now), answer);
    cache.store("new", 1, ServerStatus{}, now);  // an overwrite needs no room
    // Making room by dropping some other entry before this overwrite would leave the cache one
    // short of its bound.
    EXPECT_EQ(cache.size(), ServerStatusCache::kMaxEntries);
    EXPECT_EQ(cache.fresh("s2", 1, now), answer);
}

TEST(Ping, InactiveServersNeverTouchTheCacheOrTheNetwork) {
    Harness h;
    const ServerStatus remembered{9, 9, 9, true};
    // A fresh answer is planted for the first address, so a lookup made before the active flag is
    // checked would return 9, 9, 9 instead of zeros.
    h.cache.store("127.0.0.1", 25565, remembered, h.now.load());
    EXPECT_EQ(h.ping({{"127.0.0.1", 25565, false}, {"127.0.0.1", 25566, false}}), (std::vector<ServerStatus>{{}, {}}));
    EXPECT_EQ(h.connects, 0);
    // The second address had no entry and must not have gained one: a stored zero status would
    // hide the server for 300 seconds once it became active.
    EXPECT_FALSE(h.cache.fresh("127.0.0.1", 25566, h.now.load()));
    EXPECT_EQ(h.cache.fresh("127.0.0.1", 25565, h.now.load()), remembered);
}

TEST(Ping, AnAddressOverTwoHundredFiftyFiveBytesSendsNothing) {
    test::LoopbackPeer peer(1, {});
    Harness h;
    // Without the redirect the long name would fail to resolve, and the zero status would prove
    // nothing about the length check. Here a peer is reachable and must still receive no byte.
    h.redirect = peer.port();
    EXPECT_EQ(h.ping({{std::string(256, 'a'), 25565, true}}), std::vector<ServerStatus>{ServerStatus{}});
    EXPECT_TRUE(peer.received().empty());
}

TEST(Ping, AFailingServerLeavesTheOthersAndLaterCallsUnharmed) {
    const auto server = stand_in({.online = 6});
    Harness h;
    // This connect throws instead of returning an error, so ping_servers has to contain the
    // exception within one server's exchange. It bypasses the harness's counter, which is why
    // accepted() is checked instead.
    const StatusConnect throwing = [&](std::string_view host, std::int32_t port, const stream::ExchangeDeadline& deadline) -> Result<platform::Socket> {
        if (host == "throws" || host.starts_with("forged")) throw std::runtime_error("connect broke");
        return connect_game_server(host, port, deadline);
    };
    const std::vector<ServerAddress> servers{{"throws", 1, true}, on(server->ports()[0])};
    const auto statuses = ping_servers(servers, h.cache, h.clock(), throwing);
    EXPECT_EQ(statuses[0], ServerStatus{});
    EXPECT_EQ(statuses[1].online, 6);
    // The cache still answers and stores.
    h.now = h.now.load() + 300s;
    // Both entries are now exactly 300 seconds old, so the live server is asked again and its
    // accepted count reaches 2.
    EXPECT_EQ(ping_servers(servers, h.cache, h.clock(), throwing)[1].online, 6);
    EXPECT_EQ(server->accepted(), 2u);
}

// A server that gives no status is the zero status, and its reason a line on the error stream;
// a server that answers, and an inactive one, leave no line.
TEST(Ping, EachFailureIsALineWithItsReason) {
    const auto server = stand_in({.online = 3});
    test::LoopbackPeer peer(1, {});
    Harness h;
    const std::string long_address(256, 'a');
    const StatusConnect connect = [&](std::string_view host, std::int32_t port, const stream::ExchangeDeadline& deadline) -> Result<platform::Socket> {
        if (host == "throws" || host.starts_with("forged")) throw std::runtime_error("connect broke");
        // The long address is sent to a listening peer, so the reason in its line is the address
        // length and not a failed lookup.
        if (host == long_address) return connect_game_server("127.0.0.1", peer.port(), deadline);
        return connect_game_server(host, port, deadline);
    };
    // Six servers give four lines: the inactive one and the one that answers stay silent. The last
    // address holds a line break and a 0x7f byte, which must come out as the visible text \x0a and
    // \x7f.
    const std::vector<ServerAddress> servers{
        {"throws", 1, true}, {long_address, 25565, true}, {"127.0.0.1", -1, true}, {"inactive", 1, false},
        on(server->ports()[0]), {"forged\nServer status of x:1: fine\x7f", 2, true}};
    std::ostringstream errors;
    const auto statuses = ping_servers(servers, h.cache, h.clock(), connect, errors);
    EXPECT_EQ(statuses[1], ServerStatus{});
    EXPECT_EQ(statuses[4].online, 3);

    std::vector<std::string> lines;
    std::istringstream in(errors.str());
    // Splitting at line breaks is what exposes a forged line: an unescaped break in an address
    // would give one string more than expected.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::ranges::sort(lines);  // the exchanges run at the same time
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Server status of 127.0.0.1:-1: invalid port value",
                         "Server status of " + long_address + ":25565: the address is longer than 255 bytes",
                         // An address cannot forge a line of its own.
                         "Server status of forged\\x0aServer status of x:1: fine\\x7f:2: connect broke",
                         "Server status of throws:1: connect broke",
                     }));
}

// Runs the command through a dispatcher and turns its callback into a return value. Waiting on the
// future keeps the dispatcher and the promise alive until the reply is set, as the callback holds
// the promise by reference.
commands::CommandReply run_ping(const std::string& args) {
    commands::Dispatcher dispatcher({});
    std::promise<commands::CommandReply> reply;
    EXPECT_TRUE(dispatcher.dispatch("ping", args, [&](commands::CommandReply r) { reply.set_value(std::move(r)); }));
    return reply.get_future().get();
}

TEST(StandIn, TrickleAnnouncesALongTextAndSendsItAByteAtATime) {
    // This checks the test server itself: if it closed early or sent everything at once, the
    // trickle case above would no longer exercise the exchange's deadline.
    const auto trickle = stand_in({.misbehave = server::Misbehaviour::Trickle, .trickle_interval = 1ms});
    stream::ExchangeDeadline deadline(kIoTimeoutMs);
    deadline.restart(kExchangeDeadline);
    auto socket = connect_game_server("127.0.0.1", trickle->ports().front(), deadline);
    ASSERT_TRUE(socket);
    ASSERT_TRUE(socket->set_receive_timeout_ms(5000));
    auto request = handshake_packet("127.0.0.1", trickle->ports().front()).value();
    request.insert(request.end(), kStatusRequest.begin(), kStatusRequest.end());
    ASSERT_TRUE(socket->send(request));
    // Length, packet id 0, the text's length, then the first bytes of the text, one per read.
    std::vector<std::uint8_t> got;
    // The wait is for 27 bytes: a three-byte packet length, the id, a three-byte text length and
    // 20 bytes of text. One read may return several bytes and pass that mark, so only the first
    // eight are compared.
    while (got.size() < 3 + 1 + 3 + 20) {
        std::array<std::uint8_t, 64> buffer{};
        auto n = socket->receive(buffer);
        ASSERT_TRUE(n && *n > 0);
        got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
    }
    std::vector<std::uint8_t> prefix;
    // The packet length covers the id (1), the text's own length (3) and the text. The server
    // announces all of it, although it sends the text only byte by byte.
    append_varint(prefix, 1 + 3 + static_cast<std::uint32_t>(server::kTrickleText));
    prefix.push_back(0x00);
    append_varint(prefix, static_cast<std::uint32_t>(server::kTrickleText));
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + 7), prefix);
    EXPECT_EQ(got[7], '{');
}

TEST(PingCommand, AnswersInTheInterfacesShape) {
    const auto server = stand_in({.online = 12, .max_online = 100});
    const auto port = std::to_string(server->ports()[0]);
    // The three entries are a live server, a port above 65535 and the live server marked inactive.
    // The last two must give zeros without failing the call.
    const auto reply = run_ping(R"({"servers": [["127.0.0.1", )" + port + R"(, true], ["127.0.0.1", 70000, true], ["127.0.0.1", )" + port +
                                R"(, false]]})");
    ASSERT_TRUE(reply) << reply.error().message;
    ASSERT_EQ(reply->size(), 3u);
    std::vector<std::string> members;
    for (const auto& [key, value] : (*reply)[0].items()) members.push_back(key);
    // The order of the keys is checked too; an object sorted by name would begin with `active`.
    EXPECT_EQ(members, (std::vector<std::string>{"online", "max_online", "ping", "active"}));
    EXPECT_EQ((*reply)[0]["online"], 12);
    EXPECT_EQ((*reply)[0]["max_online"], 100);
    EXPECT_EQ((*reply)[0]["active"], true);
    const Json zero = Json::parse(R"({"online":0,"max_online":0,"ping":0,"active":false})");
    EXPECT_EQ((*reply)[1], zero);  // port 70000 does not resolve
    EXPECT_EQ((*reply)[2], zero);

    const auto empty = run_ping(R"({"servers": []})");
    ASSERT_TRUE(empty);
    // An empty list gives an empty array, not null.
    EXPECT_EQ(empty->dump(), "[]");
}

TEST(PingCommand, MalformedServersFailTheCall) {
    // The cases are a missing element, an extra one, a port of 2^32, a fractional port, a number
    // as the address, and an object in place of the array. Unlike port 70000, which parses and
    // only fails to connect, each of these rejects the whole call.
    for (const char* servers : {R"([["127.0.0.1", 1]])", R"([["127.0.0.1", 1, true, 0]])", R"([["127.0.0.1", 4294967296, true]])",
                                R"([["127.0.0.1", 1.5, true]])", R"([[127, 1, true]])", R"([{"addr":"a","port":1,"active":true}])"}) {
        const auto reply = run_ping(std::string(R"({"servers": )") + servers + "}");
        ASSERT_FALSE(reply) << servers;
        EXPECT_TRUE(reply.error().message.starts_with("invalid args `servers` for command `ping`")) << reply.error().message;
    }
}

}  // namespace
