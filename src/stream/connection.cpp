/*
 * Opens an admitted connection to the launcher server and bounds how long an exchange on it may
 * take. connect starts the deadline, resolves the host, tries its addresses in turn, sets the
 * socket's options, sends the handshake and reads the server's verdict, in that order. The result
 * holds a reader and a writer on two handles of one socket. Both share one ExchangeDeadline, which
 * they consult before a receive or send to shorten the socket's time-out as the budget runs down.
 */
#include "stream/connection.hpp"

#include <algorithm>
#include <limits>
#include <system_error>
#include <thread>

#include "platform/sync.hpp"
#include "quill_build_settings.hpp"
#include "stream/codec.hpp"

namespace quill::stream {

// Empty when either the state or the environment is unavailable. A missing server key does not
// count here; connect refuses that later.
std::optional<Stream> make_stream(const config::ConfigStateResult& state, const config::ProtocolEnvResult& env) {
    if (!state || !env) return std::nullopt;
    return Stream{
        .public_key = state->server_key,
        .host = env->connection.addr_to_server,
        .port = env->connection.port,
        .timeout_ms = env->timeout.connection,
        .handshake_value = env->handshake.magic_value,
        .handshake_mask = build_settings::kHandshakeMask,
        .config = state->config,
    };
}

std::optional<Stream> make_stream() { return make_stream(config::config_state(), config::protocol_env()); }

// Zero is an error, while a negative setting becomes the largest 32-bit value, about 49.7 days,
// which stands in for no time-out.
Result<std::uint32_t> effective_timeout_ms(std::int32_t configured) {
    if (configured == 0) return fail(ErrorKind::InvalidInput, "cannot set a 0 duration timeout");
    if (configured < 0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(configured);
}

// The budget counts from this call, not from the previous deadline. Without a budget the deadline
// is lifted and only the per-call time-out remains.
void ExchangeDeadline::restart(std::optional<std::chrono::milliseconds> budget) {
    if (budget) {
        at_ = Clock::now() + *budget;
    } else {
        at_.reset();
    }
}

// Rounds up, so 0.3 ms left counts as 1. The result is zero or negative once the deadline has
// passed; empty means there is no deadline, and callers must tell the two apart.
std::optional<std::chrono::milliseconds> ExchangeDeadline::left() const {
    if (!at_) return std::nullopt;
    return std::chrono::ceil<std::chrono::milliseconds>(*at_ - Clock::now());
}

// The smaller of the remaining budget and the per-call time-out: with 3000 ms per call, 10000 left
// gives 3000 and 1200 left gives 1200. A spent budget fails instead of returning 0, and the
// minimum with a 32-bit value keeps the cast exact.
Result<std::uint32_t> ExchangeDeadline::next_timeout_ms() const {
    if (!at_) return io_timeout_ms_;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*at_ - Clock::now()).count();
    if (left <= 0) return fail(ErrorKind::Other, "The exchange took too long");
    return static_cast<std::uint32_t>(std::min<std::int64_t>(left, io_timeout_ms_));
}

// Without a deadline the socket's own time-out stands unchanged.
Result<std::size_t> SocketReader::receive(std::span<std::uint8_t> into) {
    if (deadline_) {
        auto ms = deadline_->next_timeout_ms();
        if (!ms) return std::unexpected(ms.error());
        // Spares a system call while the value is unchanged. It is recorded only after the socket
        // took it, so a failed change is tried again on the next call.
        if (*ms != applied_ms_) {
            if (auto r = socket_.set_receive_timeout_ms(*ms); !r) return std::unexpected(r.error());
            applied_ms_ = *ms;
        }
    }
    auto got = socket_.receive(into);
    // A read cut short by the deadline says so, not the system's time-out text.
    if (!got && deadline_ && !deadline_->next_timeout_ms()) return std::unexpected(deadline_->next_timeout_ms().error());
    return got;
}

// Follows the same steps as SocketReader::receive, but on the send time-out, which is a separate
// socket option with its own record of the applied value.
Result<std::size_t> SocketWriter::send(std::span<const std::uint8_t> bytes) {
    if (deadline_) {
        auto ms = deadline_->next_timeout_ms();
        if (!ms) return std::unexpected(ms.error());
        if (*ms != applied_ms_) {
            if (auto r = socket_.set_send_timeout_ms(*ms); !r) return std::unexpected(r.error());
            applied_ms_ = *ms;
        }
    }
    auto sent = socket_.send(bytes);
    if (!sent && deadline_ && !deadline_->next_timeout_ms()) return std::unexpected(deadline_->next_timeout_ms().error());
    return sent;
}

// The budget is a multiple of the configured time-out: at 5000 ms, kind 5 gets 15000 and a kind
// not listed gets 10000. A zero or negative time-out gives no deadline.
std::optional<std::chrono::milliseconds> exchange_deadline(std::int32_t timeout_ms, std::uint8_t kind) {
    if (timeout_ms <= 0) return std::nullopt;
    const std::chrono::milliseconds one(timeout_ms);
    switch (kind) {
        case 1:  // the launcher image
        case 6:  // a download: per chunk
            return one * kChunkDeadlineFactor;
        case 5: return one * 3;
        default: return one * 2;
    }
}

// The same budget that exchange_deadline gives kinds 1 and 6, available without naming a kind.
std::optional<std::chrono::milliseconds> chunk_deadline(std::int32_t timeout_ms) {
    if (timeout_ms <= 0) return std::nullopt;
    return std::chrono::milliseconds(timeout_ms) * kChunkDeadlineFactor;
}

// Tries the addresses in order without a time-out and returns the first socket that connects. If
// none does, the error is that of the last address; earlier ones are dropped.
Result<platform::Socket> connect_first(const std::vector<platform::SocketAddress>& addresses) {
    if (addresses.empty()) return fail(ErrorKind::InvalidInput, "could not resolve to any addresses");
    Error last;
    for (const auto& address : addresses) {
        auto socket = platform::connect_to(address);
        if (socket) return std::move(*socket);
        last = std::move(socket.error());
    }
    return std::unexpected(std::move(last));
}

// An absent time-out selects the form of connect_to that takes none.
Dialer system_dialer() {
    return Dialer{
        .resolve = [](std::string_view host, std::uint16_t port) { return platform::resolve(host, port); },
        .connect = [](const platform::SocketAddress& address, std::optional<std::uint32_t> timeout_ms) {
            return timeout_ms ? platform::connect_to(address, *timeout_ms) : platform::connect_to(address);
        },
    };
}

namespace {

// Same kind and text as next_timeout_ms gives, so an overrun reads alike before and after the
// connection stands.
Error too_long() { return Error{ErrorKind::Other, "The exchange took too long"}; }

// The system's resolver takes as long as it takes (seconds per unanswered server, several
// servers): it runs on a thread of its own, and the exchange stops waiting for it at its deadline.
// The thread then finishes alone and drops its answer.
Result<std::vector<platform::SocketAddress>> resolve_within(const Dialer::Resolve& resolve, std::string_view host, std::uint16_t port,
                                                            std::chrono::milliseconds budget) {
    // Owned jointly by the waiting call and the thread, so it outlives whichever of them ends
    // first.
    struct Shared {
        platform::Mutex mutex;
        platform::ConditionVariable done;
        std::optional<Result<std::vector<platform::SocketAddress>>> answer;
    };
    auto shared = std::make_shared<Shared>();
    try {
        // The host is copied because the view may dangle once the waiting call has given up and
        // returned; the resolver is copied for the same reason.
        std::thread([shared, resolve, host = std::string(host), port] {
            // Resolved before the lock is taken; holding it here would keep the waiting call from
            // returning at its deadline.
            auto answer = resolve(host, port);
            const std::lock_guard lock(shared->mutex);
            shared->answer.emplace(std::move(answer));
            shared->done.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        return fail(ErrorKind::Os, std::string("no thread for the name's resolution: ") + e.what());
    }
    std::unique_lock lock(shared->mutex);
    // The predicate covers both a spurious wake-up and an answer stored before the wait began.
    if (!shared->done.wait_for(lock, budget, [&] { return shared->answer.has_value(); })) return std::unexpected(too_long());
    return std::move(*shared->answer);
}

}  // namespace

// The deadline covers the resolution and the attempts together, while attempt_ms caps a single
// attempt. With 10000 ms left after resolving and a cap of 4000, three addresses that time out get
// 4000, 4000 and 2000 ms.
Result<platform::Socket> open_socket(std::string_view host, std::uint16_t port, const ExchangeDeadline& deadline,
                                     std::optional<std::uint32_t> attempt_ms, const Dialer& dialer) {
    const auto budget = deadline.left();
    if (budget && budget->count() <= 0) return std::unexpected(too_long());
    // Without a deadline the resolver runs on the calling thread, for as long as it needs.
    auto addresses = budget ? resolve_within(dialer.resolve, host, port, *budget) : dialer.resolve(host, port);
    if (!addresses) return std::unexpected(addresses.error());
    if (addresses->empty()) return fail(ErrorKind::InvalidInput, "could not resolve to any addresses");
    Error last;
    for (const auto& address : *addresses) {
        // Each attempt gets what the ones before it left.
        std::optional<std::uint32_t> limit = attempt_ms;
        if (const auto left = deadline.left()) {
            // Once the budget is gone the remaining addresses are skipped, and the overrun is
            // reported instead of the last connect error.
            if (left->count() <= 0) return std::unexpected(too_long());
            // Clamped before narrowing, since the remaining time is a 64-bit count.
            const auto ms = static_cast<std::uint32_t>(std::min<std::int64_t>(left->count(), std::numeric_limits<std::uint32_t>::max()));
            limit = limit ? std::min(*limit, ms) : ms;
        }
        auto socket = dialer.connect(address, limit);
        if (socket) return std::move(*socket);
        last = std::move(socket.error());
    }
    return std::unexpected(std::move(last));
}

namespace {

// Sends four bytes of the masked value, highest first, then the key's modulus as a length-prefixed
// big integer, then the kind. It dereferences public_key, so the caller must have checked it.
Result<void> send_handshake(const Stream& stream, ByteWriter& out, std::uint8_t kind) {
    // The mask alters only the two low bytes; each byte goes out in a send of its own.
    const auto value = static_cast<std::uint32_t>(stream.handshake_value) ^ stream.handshake_mask;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (auto r = write_byte(out, static_cast<std::uint8_t>(value >> shift)); !r) return r;
    }
    if (auto r = write_bigint(out, stream.public_key->modulus); !r) return r;
    return write_byte(out, kind);
}

// A true byte ends the admission with nothing more to read. After a false one the server's reason
// follows as a string and becomes the error's message.
Result<void> read_admission(ByteReader& in) {
    auto admitted = read_bool(in);
    if (!admitted) return std::unexpected(admitted.error());
    if (*admitted) return {};
    auto reason = read_string(in);
    if (!reason) return std::unexpected(reason.error());
    return fail(ErrorKind::NotConnected, std::move(*reason));
}

}  // namespace

Result<Connection> connect(const Stream& stream, std::uint8_t kind) {
    // Without the server's key there is no modulus to present: fail before touching the network.
    if (!stream.public_key) {
        return fail(ErrorKind::NotConnected, "The launcher server's public key is not available in this build");
    }
    // Checked before the cast to 16 bits, which would turn 65536 into port 0.
    if (stream.port < 0 || stream.port > 65535) return fail(ErrorKind::InvalidInput, "invalid port value");
    // The deadline counts from before the connect: a server that accepts slowly spends its budget.
    // (A time-out of 0 is refused only once the connection stands, as before there was a deadline.)
    auto deadline = std::make_shared<ExchangeDeadline>(stream.timeout_ms > 0 ? static_cast<std::uint32_t>(stream.timeout_ms)
                                                                              : std::numeric_limits<std::uint32_t>::max());
    // Started before open_socket, which reads the time left. The object is shared, so a later
    // restart through the connection reaches the reader and the writer alike.
    deadline->restart(exchange_deadline(stream.timeout_ms, kind));
    // Each connect attempt has the read time-out at most; none without a configured one.
    const auto attempt_ms = stream.timeout_ms > 0 ? std::optional(static_cast<std::uint32_t>(stream.timeout_ms)) : std::nullopt;
    auto socket = open_socket(stream.host, static_cast<std::uint16_t>(stream.port), *deadline, attempt_ms);
    if (!socket) return std::unexpected(socket.error());

    // From here on, returning drops the socket (and its duplicate), which closes both.
    auto timeout = effective_timeout_ms(stream.timeout_ms);
    if (!timeout) return std::unexpected(timeout.error());
    if (auto r = socket->set_receive_timeout_ms(*timeout); !r) return std::unexpected(r.error());
    if (auto r = socket->set_send_timeout_ms(*timeout); !r) return std::unexpected(r.error());
    // With no-delay off, the system may gather the handshake's single-byte sends into fewer
    // packets.
    if (auto r = socket->set_no_delay(false); !r) return std::unexpected(r.error());
    // The writer and the reader each own a handle, so the one socket needs two. The options above
    // were set first, on the socket both handles refer to.
    auto duplicate = socket->duplicate();
    if (!duplicate) return std::unexpected(duplicate.error());

    Connection connection{SocketWriter(std::move(*duplicate), deadline), SocketReader(std::move(*socket), deadline), deadline};
    // The handshake has to go out before the verdict is read, because the server's answer depends
    // on it. Both steps use the new writer and reader, so they spend the same deadline as the
    // connect did.
    if (auto r = send_handshake(stream, connection.writer, kind); !r) return std::unexpected(r.error());
    if (auto r = read_admission(connection.reader); !r) return std::unexpected(r.error());
    return connection;
}

}  // namespace quill::stream
