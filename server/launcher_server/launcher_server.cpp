/*
 * Accepts connections and runs each on a thread of its own, where the exchange reads and writes
 * through a wrapper that keeps the time limits. The accepting loop, stop() and the destructor
 * share the worker list under workers_mutex_, while stop_mutex_ serves only to wake paused
 * threads. A connection is ended from outside by shutting its socket down: the blocked call
 * returns, the thread marks itself done, and a later accept or the destructor clears it away.
 */
#include "launcher_server.hpp"

#include <algorithm>
#include <functional>
#include <utility>
#include <iostream>

#include "finished_threads.hpp"
#include "handlers.hpp"
#include "stream/connection.hpp"

namespace quill::server {
namespace {

// Both directions of one accepted socket, under the connection's deadline: what the client sends
// for a request (the handshake, a sign-in, a file name) must arrive within `exchange_deadline`,
// and the answer must be taken at kMinProgressBytes per deadline at least, so a client that
// trickles its bytes or reads a byte now and then is cut off instead of holding a thread for as
// long as it likes. The first byte received marks the connection as no longer idle.
class SocketEnd final : public stream::ByteReader, public stream::ByteWriter {
public:
    // The budget starts here, so it already covers the handshake. deadline_ is built from
    // io_timeout_ms_, which must stay declared before it.
    SocketEnd(platform::Socket& socket, const ServerSetup& setup, std::atomic<bool>& admitted)
        : socket_(socket), io_timeout_ms_(static_cast<std::uint32_t>(setup.io_timeout.count())), budget_(setup.exchange_deadline),
          deadline_(io_timeout_ms_), admitted_(admitted) {
        deadline_.restart(budget_);
    }
    Result<std::size_t> receive(std::span<std::uint8_t> into) override {
        // A new request after an answer: its own deadline.
        if (std::exchange(answering_, false)) restart();
        if (auto r = apply(SO_RCVTIMEO_KIND); !r) return std::unexpected(r.error());
        auto got = socket_.receive(into);
        if (got && *got > 0) admitted_ = true;
        return got;
    }
    Result<std::size_t> send(std::span<const std::uint8_t> bytes) override {
        if (auto r = apply(SO_SNDTIMEO_KIND); !r) return std::unexpected(r.error());
        auto sent = socket_.send(bytes);
        if (sent) {
            answering_ = true;
            sent_since_restart_ += *sent;
            // Partial sends add up: 40,000 bytes and then 30,000 make 70,000, which passes 65,536
            // and restarts the deadline. The count goes back to zero, so the surplus is not
            // carried over.
            if (sent_since_restart_ >= kMinProgressBytes) restart();
        }
        return sent;
    }

private:
    static constexpr int SO_RCVTIMEO_KIND = 0;
    static constexpr int SO_SNDTIMEO_KIND = 1;
    // Asks the deadline anew before each receive or send, and its error ends the call before the
    // socket is touched. The socket option is set only when the value differs from the last one
    // applied in that direction.
    Result<void> apply(int which) {
        auto ms = deadline_.next_timeout_ms();
        if (!ms) return std::unexpected(ms.error());
        std::uint32_t& applied = applied_[which];
        if (*ms == applied) return {};
        auto set = which == SO_RCVTIMEO_KIND ? socket_.set_receive_timeout_ms(*ms) : socket_.set_send_timeout_ms(*ms);
        if (!set) return std::unexpected(set.error());
        applied = *ms;
        return {};
    }

    void restart() {
        deadline_.restart(budget_);
        sent_since_restart_ = 0;
    }

    static constexpr std::size_t kMinProgressBytes = 64 * 1024;
    platform::Socket& socket_;
    std::uint32_t io_timeout_ms_;
    std::chrono::milliseconds budget_;
    stream::ExchangeDeadline deadline_;
    bool answering_ = false;
    std::size_t sent_since_restart_ = 0;
    std::atomic<bool>& admitted_;
    std::uint32_t applied_[2] = {0, 0};
};

// The trickle: each byte goes out alone after a pause, the handshake's answer (the first byte)
// at once, so that a client is admitted and then starved.
class TrickleWriter final : public stream::ByteWriter {
public:
    TrickleWriter(stream::ByteWriter& inner, std::chrono::milliseconds interval,
                  std::function<bool(std::chrono::milliseconds)> pause)
        : inner_(inner), interval_(interval), pause_(std::move(pause)) {}
    // Takes one byte however many are offered, so the caller must offer the rest again. A
    // five-byte write needs five calls, each with a pause before it except the first of the
    // connection.
    Result<std::size_t> send(std::span<const std::uint8_t> bytes) override {
        if (bytes.empty()) return std::size_t{0};
        if (sent_++ > 0 && !pause_(interval_)) return fail(ErrorKind::Other, "server stopping");
        return inner_.send(bytes.first(1));
    }

private:
    stream::ByteWriter& inner_;
    std::chrono::milliseconds interval_;
    std::function<bool(std::chrono::milliseconds)> pause_;
    std::size_t sent_ = 0;
};

void serve(const ServerSetup& setup, ServerState& state, platform::Socket& socket, std::atomic<bool>& admitted,
           const std::function<bool(std::chrono::milliseconds)>& pause) {
    const auto ms = static_cast<std::uint32_t>(setup.io_timeout.count());
    if (!socket.set_receive_timeout_ms(ms) || !socket.set_send_timeout_ms(ms)) return;
    auto client = platform::peer_host(socket);
    if (!client) return;  // gone already
    SocketEnd end(socket, setup, admitted);
    // Only sending is slowed down: requests are still read straight from `end`, which must outlive
    // this wrapper.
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
    // The state is opened while `setup` is still whole; it is moved into the server only at the
    // end, after every step that can return an error.
    auto state = open_server_state(setup);
    if (!state) return std::unexpected(state.error());
    auto listener = platform::listen_loopback(port);
    if (!listener) return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + listener.error().message);
    // Asked of the socket because port 0 lets the system choose the number.
    auto bound = platform::local_port(*listener);
    if (!bound) return std::unexpected(bound.error().message);
    return std::make_unique<LauncherServer>(ConstructionKey{}, std::move(setup), std::move(*state), std::move(*listener), *bound);
}

LauncherServer::~LauncherServer() {
    stop();
    // Joining under this mutex cannot deadlock, since a worker's thread takes only stop_mutex_, in
    // pause().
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
        reap_finished(workers_);
        // Checked again under the lock: stop() sets the flag before it takes this mutex, so either
        // the flag is seen here or stop() finds the new worker in the list and shuts it down.
        if (stopping_) continue;
        // At the cap an idle connection makes room; when none is idle the new one is dropped.
        const auto live = static_cast<std::size_t>(std::ranges::count_if(workers_, [](const Worker& w) { return !w.evicted; }));
        // Evicted workers are not counted although their threads may still be ending. With a cap
        // of 64 and 64 idle connections, a 65th evicts one and the list briefly holds 65.
        if (live >= setup_.max_connections && !evict_idle_locked()) continue;
        // The thread keeps a reference to this element, which a std::list leaves in place as
        // others come and go. The socket is moved in before the thread starts using it.
        Worker& worker = workers_.emplace_back();
        worker.socket = std::move(*accepted);
        worker.thread = std::thread([this, &worker] {
            serve(setup_, *state_, worker.socket, worker.admitted,
                  [this](std::chrono::milliseconds interval) { return pause(interval); });
            // Shut down but not destroyed, as stop() may still reach the socket through the list.
            // `done` comes last, because from then on the worker may be reaped.
            worker.socket.shutdown_both();
            worker.done = true;
        });
    }
}

bool LauncherServer::pause(std::chrono::milliseconds interval) {
    std::unique_lock lock(stop_mutex_);
    // The predicate is true once the server is stopping, so the negation gives true only when the
    // full interval has passed.
    return !stopped_.wait_for(lock, interval, [this] { return stopping_.load(); });
}

void LauncherServer::stop() {
    {
        // Setting the flag under the mutex keeps a thread in pause() from missing the wake-up
        // between its check and its wait.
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

// The caller holds workers_mutex_. The mark takes the worker out of the live count and keeps it
// from being picked twice; its thread is joined later, not here.
bool LauncherServer::evict_idle_locked() {
    for (auto& worker : workers_) {  // oldest first
        if (worker.done || worker.admitted || worker.evicted) continue;
        worker.evicted = true;
        worker.socket.shutdown_both();
        return true;
    }
    return false;
}

}  // namespace quill::server
