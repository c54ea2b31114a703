#include "launcher_server.hpp"

#include <functional>
#include <iostream>

#include "handlers.hpp"

namespace quill::server {
namespace {

// Both directions of one accepted socket.
class SocketEnd final : public stream::ByteReader, public stream::ByteWriter {
public:
    explicit SocketEnd(platform::Socket& socket) : socket_(socket) {}
    IoResult<std::size_t> receive(std::span<std::uint8_t> into) override { return socket_.receive(into); }
    IoResult<std::size_t> send(std::span<const std::uint8_t> bytes) override { return socket_.send(bytes); }

private:
    platform::Socket& socket_;
};

// The trickle: each byte goes out alone after a pause, the handshake's answer (the first byte)
// at once, so that a client is admitted and then starved.
class TrickleWriter final : public stream::ByteWriter {
public:
    TrickleWriter(stream::ByteWriter& inner, std::chrono::milliseconds interval,
                  std::function<bool(std::chrono::milliseconds)> pause)
        : inner_(inner), interval_(interval), pause_(std::move(pause)) {}
    IoResult<std::size_t> send(std::span<const std::uint8_t> bytes) override {
        if (bytes.empty()) return std::size_t{0};
        if (sent_++ > 0 && !pause_(interval_)) return io_fail(IoErrorKind::Other, "server stopping");
        return inner_.send(bytes.first(1));
    }

private:
    stream::ByteWriter& inner_;
    std::chrono::milliseconds interval_;
    std::function<bool(std::chrono::milliseconds)> pause_;
    std::size_t sent_ = 0;
};

void serve(const ServerSetup& setup, ServerState& state, platform::Socket& socket,
           const std::function<bool(std::chrono::milliseconds)>& pause) {
    const auto ms = static_cast<std::uint32_t>(setup.io_timeout.count());
    if (!socket.set_receive_timeout_ms(ms) || !socket.set_send_timeout_ms(ms)) return;
    auto client = platform::peer_host(socket);
    if (!client) return;  // gone already
    SocketEnd end(socket);
    TrickleWriter trickle(end, setup.behaviour.trickle_interval, pause);
    stream::ByteWriter& out = setup.behaviour.fault == Fault::Trickle ? static_cast<stream::ByteWriter&>(trickle) : end;
    if (auto served = serve_connection(setup, state, *client, end, out); !served) {
        std::cerr << "launcher-server: connection ended: " << served.error().message << '\n';
    }
}

}  // namespace

std::optional<Fault> fault_named(std::string_view name) {
    if (name == "stall") return Fault::Stall;
    if (name == "close-mid-file") return Fault::CloseMidFile;
    if (name == "negative-chunk") return Fault::NegativeChunk;
    if (name == "huge-chunk") return Fault::HugeChunk;
    if (name == "skip-file") return Fault::SkipFile;
    if (name == "overrun-file") return Fault::OverrunFile;
    if (name == "catalogue-bomb") return Fault::CatalogueBomb;
    if (name == "endless-items") return Fault::EndlessItems;
    if (name == "trickle") return Fault::Trickle;
    return std::nullopt;
}

LauncherServer::LauncherServer(ConstructionKey, ServerSetup setup, std::unique_ptr<ServerState> state, platform::Socket listener,
                               std::uint16_t port)
    : setup_(std::move(setup)), state_(std::move(state)), listener_(std::move(listener)), port_(port) {}

std::expected<std::unique_ptr<LauncherServer>, std::string> LauncherServer::listen(ServerSetup setup, std::uint16_t port) {
    auto state = open_server_state(setup);
    if (!state) return std::unexpected(state.error());
    auto listener = platform::listen_loopback(port);
    if (!listener) return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + listener.error().message);
    auto bound = platform::local_port(*listener);
    if (!bound) return std::unexpected(bound.error().message);
    return std::make_unique<LauncherServer>(ConstructionKey{}, std::move(setup), std::move(*state), std::move(*listener), *bound);
}

LauncherServer::~LauncherServer() {
    stop();
    std::lock_guard lock(workers_mutex_);
    for (auto& worker : workers_) worker.thread.join();
}

void LauncherServer::run() {
    while (!stopping_) {
        auto accepted = platform::accept_from(listener_);
        if (!accepted) {
            if (stopping_) break;
            std::cerr << "launcher-server: accept failed: " << accepted.error().message << '\n';
            continue;
        }
        std::lock_guard lock(workers_mutex_);
        reap_finished();
        if (stopping_ || workers_.size() >= setup_.max_connections) continue;  // drops the connection
        Worker& worker = workers_.emplace_back();
        worker.socket = std::move(*accepted);
        worker.thread = std::thread([this, &worker] {
            serve(setup_, *state_, worker.socket, [this](std::chrono::milliseconds interval) { return pause(interval); });
            worker.socket.shutdown_both();
            worker.done = true;
        });
    }
}

bool LauncherServer::pause(std::chrono::milliseconds interval) {
    std::unique_lock lock(stop_mutex_);
    return !stopped_.wait_for(lock, interval, [this] { return stopping_.load(); });
}

void LauncherServer::stop() {
    {
        std::lock_guard lock(stop_mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    listener_.shutdown_both();
    std::lock_guard lock(workers_mutex_);
    for (auto& worker : workers_) {
        if (!worker.done) worker.socket.shutdown_both();
    }
}

void LauncherServer::reap_finished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace quill::server
