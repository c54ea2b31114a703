#include "launcher_server.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <utility>

#include "finished_threads.hpp"
#include "proxy_protocol.hpp"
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
        if (got && *got > 0) {
            admitted_ = true;
            // Launchers send a field in several small writes with Nagle's algorithm on: acknowledged
            // at once, the next one leaves without waiting out a delayed acknowledgement (40 ms).
            const int yes = 1;
            ::setsockopt(static_cast<int>(socket_.native()), IPPROTO_TCP, TCP_QUICKACK, &yes, sizeof yes);
        }
        return got;
    }
    Result<std::size_t> send(std::span<const std::uint8_t> bytes) override {
        if (auto r = apply(SO_SNDTIMEO_KIND); !r) return std::unexpected(r.error());
        auto sent = socket_.send(bytes);
        if (sent) {
            answering_ = true;
            sent_since_restart_ += *sent;
            if (sent_since_restart_ >= kMinProgressBytes) restart();
        }
        return sent;
    }

private:
    static constexpr int SO_RCVTIMEO_KIND = 0;
    static constexpr int SO_SNDTIMEO_KIND = 1;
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

}  // namespace

LauncherServer::LauncherServer(ConstructionKey, ServerSetup setup, std::unique_ptr<BuildSet> builds, platform::Socket listener,
                               std::uint16_t port)
    : setup_(std::move(setup)), builds_(std::move(builds)), listener_(std::move(listener)), port_(port) {}

std::expected<std::unique_ptr<LauncherServer>, std::string> LauncherServer::listen(ServerSetup setup, std::uint16_t port) {
    if (!setup.storage) return std::unexpected(std::string("no database"));
    auto builds = BuildSet::load(setup.data_dir);
    if (!builds) return std::unexpected(builds.error());
    auto listener = listen_on(setup.listen_address, port);
    if (!listener) {
        return std::unexpected("cannot listen on " + setup.listen_address + ":" + std::to_string(port) + ": " + listener.error().message);
    }
    auto bound = platform::local_port(*listener);
    if (!bound) return std::unexpected(bound.error().message);
    return std::make_unique<LauncherServer>(ConstructionKey{}, std::move(setup), std::move(*builds), std::move(*listener), *bound);
}

LauncherServer::~LauncherServer() {
    stop();
    // Joined outside the lock, which a finishing worker takes to say it is done.
    std::list<Worker> all;
    {
        std::lock_guard lock(workers_mutex_);
        all.splice(all.end(), workers_);
    }
    for (auto& worker : all) worker.thread.join();
}

void LauncherServer::serve(Worker& worker) {
    const auto ms = static_cast<std::uint32_t>(setup_.io_timeout.count());
    if (!worker.socket.set_receive_timeout_ms(ms) || !worker.socket.set_send_timeout_ms(ms)) return;
    // Answers go out value by value; none waits for the launcher to acknowledge the one before.
    (void)worker.socket.set_no_delay(true);
    auto peer = platform::peer_host(worker.socket);
    if (!peer) return;  // gone already
    SocketEnd end(worker.socket, setup_, worker.admitted);
    std::string client = *peer;
    // Behind a balancer every connection comes from it: the player's address is in the header.
    if (std::ranges::find(setup_.proxy_from, *peer) != setup_.proxy_from.end()) {
        auto header = read_proxy_header(end);
        if (!header) {
            std::cerr << "launcher-server: connection from balancer " << *peer << " ended: " << header.error().message << '\n';
            return;
        }
        if (!*header) return;  // the balancer's own check: nothing more comes
        client = **header;
    }
    TrickleWriter trickle(end, setup_.exchange.behaviour.trickle_interval, [this](std::chrono::milliseconds interval) { return pause(interval); });
    stream::ByteWriter& out =
        setup_.exchange.behaviour.fault == Fault::Trickle ? static_cast<stream::ByteWriter&>(trickle) : end;
    if (auto served = serve_connection(setup_.exchange, ServerServices{*setup_.storage, *builds_}, client, end, out); !served) {
        std::cerr << "launcher-server: connection from " << client << " ended: " << served.error().message << '\n';
    }
}

void LauncherServer::run() {
    while (accepting()) {
        auto accepted = platform::accept_from(listener_);
        if (!accepted) {
            if (!accepting()) break;
            std::cerr << "launcher-server: accept failed: " << accepted.error().message << '\n';
            continue;
        }
        std::lock_guard lock(workers_mutex_);
        reap_finished(workers_);
        if (!accepting()) continue;
        // At the cap an idle connection makes room; when none is idle the new one is dropped.
        const auto live = static_cast<std::size_t>(std::ranges::count_if(workers_, [](const Worker& w) { return !w.evicted; }));
        if (live >= setup_.max_connections && !evict_idle_locked()) continue;
        Worker& worker = workers_.emplace_back();
        worker.socket = std::move(*accepted);
        worker.thread = std::thread([this, &worker] {
            serve(worker);
            worker.socket.shutdown_both();
            {
                std::lock_guard done_lock(workers_mutex_);
                worker.done = true;
            }
            worker_done_.notify_all();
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

std::size_t LauncherServer::drain(std::chrono::milliseconds grace) {
    draining_ = true;
    listener_.shutdown_both();
    std::size_t left = 0;
    {
        std::unique_lock lock(workers_mutex_);
        worker_done_.wait_for(lock, grace, [this] { return std::ranges::all_of(workers_, [](const Worker& w) { return w.done.load(); }); });
        left = static_cast<std::size_t>(std::ranges::count_if(workers_, [](const Worker& w) { return !w.done; }));
    }
    stop();
    return left;
}

bool LauncherServer::evict_idle_locked() {
    for (auto& worker : workers_) {  // oldest first
        if (worker.done || worker.admitted || worker.evicted) continue;
        worker.evicted = true;
        worker.socket.shutdown_both();
        return true;
    }
    return false;
}

bool send_all(platform::Socket& socket, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        auto sent = socket.send(bytes);
        if (!sent || *sent == 0) return false;
        bytes = bytes.subspan(*sent);
    }
    return true;
}

Result<platform::Socket> listen_on(const std::string& address, std::uint16_t port, int backlog) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int r = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &found); r != 0) {
        return fail(ErrorKind::InvalidInput, "not a numeric address: " + address + " (" + ::gai_strerror(r) + ")");
    }
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(found, &::freeaddrinfo);
    platform::Socket socket(::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol));
    const auto os_failure = [] { return fail(ErrorKind::Os, std::strerror(errno)); };
    if (!socket.valid()) return os_failure();
    const int yes = 1;
    ::setsockopt(static_cast<int>(socket.native()), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(static_cast<int>(socket.native()), found->ai_addr, found->ai_addrlen) != 0) return os_failure();
    if (::listen(static_cast<int>(socket.native()), backlog) != 0) return os_failure();
    return socket;
}

}  // namespace quill::server
