/*
 * Answers the game status exchange on loopback. One accept thread per listener enters each
 * connection in a shared list and gives it a thread, which reads two packets, waits out the delay,
 * sends the status answer and echoes a ping; the chosen misbehaviour bends single steps of that
 * path. One mutex guards the list and the stopping flag, and its condition variable ends both
 * wait() and the pauses. To shut down, the flag is set, the sockets are shut down to free blocked
 * calls, and the accept threads are joined before the connection threads.
 */
#include "status_server.hpp"

#include <iostream>
#include <utility>

#include <nlohmann/json.hpp>

#include "finished_threads.hpp"
#include "server_pinger/status_wire.hpp"
#include "stream/codec.hpp"

namespace quill::server {
namespace {

// The longest packets a client sends: a handshake with a 255-byte address, the status request, a
// ping. Anything longer is not a launcher.
constexpr std::int32_t kMaxHandshake = 300;
constexpr std::int32_t kMaxSmallPacket = 16;

// Both directions of one accepted socket.
class SocketEnd final : public stream::ByteReader, public stream::ByteWriter {
public:
    explicit SocketEnd(platform::Socket& socket) : socket_(socket) {}
    Result<std::size_t> receive(std::span<std::uint8_t> into) override { return socket_.receive(into); }
    Result<std::size_t> send(std::span<const std::uint8_t> bytes) override { return socket_.send(bytes); }

private:
    // Borrowed: the socket sits in the connection's list entry, which must outlast this object.
    platform::Socket& socket_;
};

// Returns the body of one length-prefixed packet, packet id included. The length is checked before
// the buffer is made, so a client cannot cause an allocation above max.
Result<std::vector<std::uint8_t>> read_packet(SocketEnd& end, std::int32_t max) {
    const auto length = stream::read_varint(end);
    if (!length) return std::unexpected(length.error());
    if (*length < 0 || *length > max) return fail(ErrorKind::InvalidData, "packet length " + std::to_string(*length));
    std::vector<std::uint8_t> body(static_cast<std::size_t>(*length));
    if (auto read = stream::read_exact(end, body); !read) return std::unexpected(read.error());
    return body;
}

// Reads until the client closes or the time-out ends the wait.
void drain(SocketEnd& end) {
    std::array<std::uint8_t, 256> sink{};
    for (;;) {
        const auto n = end.receive(sink);
        if (!n || *n == 0) return;
    }
}

std::string status_text(const StatusServerSetup& setup) {
    const nlohmann::json document{
        {"version", {{"name", "Quillstone stand-in"}, {"protocol", 5}}},
        {"players", {{"max", setup.max_online}, {"online", setup.online}, {"sample", nlohmann::json::array()}}},
        {"description", {{"text", setup.description}}},
    };
    // Replacing invalid UTF-8 keeps dump() from throwing on a badly encoded description. The
    // compact form matters too: the marker searched for below has no space after its colon.
    std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (setup.misbehave == Misbehaviour::InvalidUtf8) {
        const std::string marker = "\"text\":\"";
        // The bad byte goes in after dump(), which would have replaced it; 0xFF occurs nowhere in
        // valid UTF-8.
        text.insert(text.find(marker) + marker.size(), 1, '\xFF');
    }
    return text;
}

// A whole status text of exactly kTrickleText bytes, the description padded to fill it.
std::string trickle_text(const StatusServerSetup& setup) {
    std::string text = status_text(setup);
    const std::string marker = "\"text\":\"";
    const auto at = text.find(marker) + marker.size();
    // A dot is one byte and needs no JSON escape, so the text grows by exactly the number
    // inserted: 150 bytes with a target of 100,000 get 99,850 dots. A longer text stays as it is.
    if (text.size() < kTrickleText) text.insert(at, kTrickleText - text.size(), '.');
    return text;
}

// Builds the packet from the inside out: id, text length and text form the body, whose size then
// goes in front. A 200-byte text needs a two-byte length, so the body is 203 bytes and the packet
// 205.
std::vector<std::uint8_t> status_answer(const StatusServerSetup& setup) {
    using server_pinger::append_varint;
    std::vector<std::uint8_t> body{0x00};  // packet id
    // Every byte has its continuation bit set, so the client cannot even finish reading the packet
    // length.
    if (setup.misbehave == Misbehaviour::EndlessVarInt) return std::vector<std::uint8_t>(64, 0xFF);
    if (setup.misbehave == Misbehaviour::HugeLength) {
        // Only the text length lies: the packet length in front still gives the true body size of
        // 8 (id, five length bytes, two braces).
        append_varint(body, 0x7FFFFFFF);
        body.insert(body.end(), {'{', '}'});
    } else {
        const std::string text = setup.misbehave == Misbehaviour::Trickle ? trickle_text(setup) : status_text(setup);
        append_varint(body, static_cast<std::uint32_t>(text.size()));
        body.insert(body.end(), text.begin(), text.end());
    }
    std::vector<std::uint8_t> packet;
    append_varint(packet, static_cast<std::uint32_t>(body.size()));
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

void wake_listener(std::uint16_t port) {
    const auto addresses = platform::resolve("127.0.0.1", port);
    if (addresses && !addresses->empty()) (void)platform::connect_to(addresses->front(), 1000);
}

}  // namespace

std::optional<Misbehaviour> misbehaviour_named(std::string_view name) {
    if (name == "none") return Misbehaviour::None;
    if (name == "no-pong") return Misbehaviour::NoPong;
    if (name == "wrong-pong") return Misbehaviour::WrongPongPayload;
    if (name == "wrong-id") return Misbehaviour::WrongPacketId;
    if (name == "invalid-utf8") return Misbehaviour::InvalidUtf8;
    if (name == "endless-varint") return Misbehaviour::EndlessVarInt;
    if (name == "huge-length") return Misbehaviour::HugeLength;
    if (name == "trickle") return Misbehaviour::Trickle;
    return std::nullopt;
}

std::expected<std::unique_ptr<GameStatusServer>, std::string> GameStatusServer::start(StatusServerSetup setup,
                                                                                     const std::vector<std::uint16_t>& ports) {
    auto server = std::make_unique<GameStatusServer>(ConstructionKey{}, std::move(setup));
    // All ports are opened before any thread starts, because the threads keep references into
    // listeners_, which must not grow under them. A failure here therefore returns with no thread
    // to stop.
    for (const std::uint16_t port : ports) {
        auto listener = platform::listen_loopback(port, 512);
        if (!listener) return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + listener.error().message);
        // Asks for the real port, since port 0 lets the system choose. ports_ stays in step with
        // listeners_, as stop() relies on.
        auto bound = platform::local_port(*listener);
        if (!bound) return std::unexpected(bound.error().message);
        server->ports_.push_back(*bound);
        server->listeners_.push_back(std::move(*listener));
    }
    for (platform::Socket& listener : server->listeners_) {
        server->accept_threads_.emplace_back([raw = server.get(), &listener] { raw->accept_loop(listener); });
    }
    return server;
}

GameStatusServer::~GameStatusServer() {
    stop();
    for (auto& thread : accept_threads_) thread.join();
    // No accept loop runs any more: nothing else touches the list.
    for (auto& connection : connections_) connection.thread.join();
}

void GameStatusServer::wait() {
    std::unique_lock lock(mutex_);
    stopped_.wait(lock, [this] { return stopping_; });
}

// May be called again: only the first call wakes the listeners. The lock keeps entries from being
// reaped while their sockets are shut down.
void GameStatusServer::stop() {
    std::lock_guard lock(mutex_);
    const bool first = !std::exchange(stopping_, true);
    auto port = ports_.begin();
    for (auto& listener : listeners_) {
        listener.shutdown_both();
        // Winsock does not end a waiting accept when its listener is shut down; a connection of
        // our own does, and the loop then sees that it is stopping. (Refused at once elsewhere.)
        if (first && port != ports_.end()) wake_listener(*port++);
    }
    for (auto& connection : connections_) {
        if (!connection.done) connection.socket.shutdown_both();
    }
    stopped_.notify_all();
}

// Waits in accept without the lock, then holds it for the rest of the round, so stopping_ cannot
// change between the check and the new entry.
void GameStatusServer::accept_loop(platform::Socket& listener) {
    for (;;) {
        auto accepted = platform::accept_from(listener);
        std::unique_lock lock(mutex_);
        if (stopping_) return;
        if (!accepted) {
            std::cerr << "game-status-server: accept failed: " << accepted.error().message << '\n';
            // Out of descriptors, say: give the open connections a moment to end.
            stopped_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping_; });
            continue;
        }
        // Reaping first keeps finished connections from counting towards the limit.
        reap_finished(connections_);
        if (connections_.size() >= setup_.max_connections) continue;  // drops the connection
        ++accepted_;
        // The thread keeps a reference to this entry, so the list must not move entries when
        // others come or go.
        Connection& connection = connections_.emplace_back();
        connection.socket = std::move(*accepted);
        try {
            connection.thread = std::thread([this, &connection] {
                serve(connection.socket);
                // The entry may linger until a later accept reaps it; shutting down here lets the
                // client see the end at once.
                connection.socket.shutdown_both();
                connection.done = true;
            });
        } catch (const std::system_error&) {
            connections_.pop_back();  // no thread to spare: the connection is dropped
        }
    }
}

// True when the interval has passed, false as soon as the server is stopping, so callers give up
// on false.
bool GameStatusServer::pause(std::chrono::milliseconds interval) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, interval, [this] { return stopping_; });
}

void GameStatusServer::serve(platform::Socket& socket) {
    const auto ms = static_cast<std::uint32_t>(setup_.io_timeout.count());
    if (!socket.set_receive_timeout_ms(ms) || !socket.set_send_timeout_ms(ms)) return;
    SocketEnd end(socket);
    // The contents are ignored; the two packets only have to arrive within their size limits.
    if (!read_packet(end, kMaxHandshake) || !read_packet(end, kMaxSmallPacket)) return;
    if (!pause(setup_.delay)) return;
    const auto answer = status_answer(setup_);
    if (setup_.misbehave == Misbehaviour::Trickle) {
        // A byte at a time, each well inside a client's time-out for one read.
        for (std::size_t i = 0; i < answer.size(); ++i) {
            // The first byte goes out at once. At 1500 ms a byte, 100,000 bytes would take over 41
            // hours, so stopping must be able to cut the wait short.
            if (i > 0 && !pause(setup_.trickle_interval)) return;
            if (!stream::write_all(end, std::span(answer).subspan(i, 1))) return;
        }
    } else if (!stream::write_all(end, answer)) {
        return;
    }
    switch (setup_.misbehave) {
        case Misbehaviour::NoPong:
        case Misbehaviour::EndlessVarInt:
        case Misbehaviour::HugeLength:
            drain(end);  // until the client gives up
            return;
        default:
            break;
    }
    auto ping = read_packet(end, kMaxSmallPacket);
    // Nine bytes are the packet id and an 8-byte payload.
    if (!ping || ping->size() != 9) return;
    std::vector<std::uint8_t> pong{server_pinger::kPingLength};
    pong.insert(pong.end(), ping->begin(), ping->end());
    // Index 0 holds the length, so the id is at index 1.
    if (setup_.misbehave == Misbehaviour::WrongPacketId) pong[1] = 0x02;
    // Flips one bit: a payload ending in 08 comes back ending in 09.
    if (setup_.misbehave == Misbehaviour::WrongPongPayload) pong.back() ^= 0x01;
    (void)stream::write_all(end, pong);
}

}  // namespace quill::server
