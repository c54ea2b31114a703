#include "handlers.hpp"

#include <algorithm>

#include <iostream>

#include "bounded_read.hpp"
#include "crypto/md5.hpp"
#include "stream/codec.hpp"

namespace quill::server {
namespace {

// A modulus of a 4096-bit key with its sign byte is the largest a launcher could present.
constexpr std::size_t kMaxModulusLength = 513;

Result<void> refuse(stream::ByteWriter& out, const std::string& reason) {
    if (auto r = stream::write_bool(out, false); !r) return r;
    return stream::write_string(out, reason, 1024);
}

Result<void> serve_alive(Exchange& exchange) { return stream::write_bool(exchange.out, true); }

// The launcher image goes out in chunks of this size, the last one shorter.
constexpr std::size_t kLauncherChunk = 64 * 1024;


// LauncherUpdate: the launcher's MD5 digest, encrypted with our key; true and the image in
// chunks when it differs from the offered launcher's, else false.
Result<void> serve_launcher_update(Exchange& exchange) {
    auto sealed = read_bounded_bytes(exchange.in, stream::kMaxEncryptedField, "encrypted digest");
    if (!sealed) return std::unexpected(sealed.error());
    // A ciphertext that does not decrypt is answered like a digest that differs. Answering it any
    // other way would tell a client whether chosen bytes decrypt under our key, an oracle through
    // which the passwords launchers send could be recovered.
    const auto digest = exchange.settings.key.decrypt(*sealed);

    const auto& image = exchange.settings.launcher_image;
    if (!image) return stream::write_bool(exchange.out, false);
    auto offered = crypto::md5(*image);
    if (!offered) return fail(ErrorKind::Other, offered.error().message);
    if (digest && std::ranges::equal(*digest, *offered)) return stream::write_bool(exchange.out, false);

    if (auto r = stream::write_bool(exchange.out, true); !r) return r;
    const std::span<const std::uint8_t> bytes = *image;
    for (std::size_t at = 0, index = 0; at < bytes.size(); at += kLauncherChunk, ++index) {
        if (auto r = write_chunk(exchange.out, index, bytes.subspan(at, std::min(kLauncherChunk, bytes.size() - at))); !r) {
            return r;
        }
    }
    return stream::write_int64_be(exchange.out, 0);
}

}  // namespace

// Even chunks use the fixed-length form: the header's low half is the negated length and its high
// half the chunk's number, so that the header stays positive as a 64-bit number. Odd chunks use the
// prefixed form under a header that is their length. Clients meet both.
Result<void> write_chunk(stream::ByteWriter& out, std::size_t index, std::span<const std::uint8_t> chunk) {
    const auto length = static_cast<std::uint32_t>(chunk.size());
    if (index % 2 == 0) {
        const auto header = static_cast<std::int64_t>((static_cast<std::uint64_t>(index + 1) << 32) | (0u - length));
        if (auto r = stream::write_int64_be(out, header); !r) return r;
        return stream::write_all(out, chunk);
    }
    if (auto r = stream::write_int64_be(out, static_cast<std::int64_t>(length)); !r) return r;
    if (auto r = stream::write_varint(out, length); !r) return r;
    return stream::write_all(out, chunk);
}

Handler find_handler(std::uint8_t kind) {
    switch (kind) {
        case 0: return &serve_alive;
        case 1: return &serve_launcher_update;
        case 2: return &serve_authorize;
        case 3: return &serve_refresh;
        case 4: return &serve_logout;
        case 5: return &serve_outputs;
        case 6: return &serve_download;
        case 7: return &serve_game_session;
        default: return nullptr;
    }
}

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

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Result<std::optional<std::string>> signed_in_login(Exchange& exchange, std::string_view token) {
    return exchange.storage.access_login(token_digest(token), unix_now(), exchange.database_deadline());
}

Result<void> serve_connection(const ExchangeSettings& settings, ServerServices services, std::string_view client,
                              stream::ByteReader& in, stream::ByteWriter& out) {
    auto value = stream::read_int32(in);
    if (!value) return std::unexpected(value.error());
    auto modulus = read_bounded_bytes(in, kMaxModulusLength, "modulus");
    if (!modulus) return std::unexpected(modulus.error());
    auto kind = stream::read_byte(in);
    if (!kind) return std::unexpected(kind.error());

    const auto unmasked = static_cast<std::int32_t>(static_cast<std::uint32_t>(*value) ^ settings.handshake_mask);
    if (unmasked != settings.magic_value) return refuse(out, "Версия лаунчера не поддерживается сервером. Обновите лаунчер.");
    if (*modulus != stream::bigint_bytes(settings.key.public_key().modulus)) {
        return refuse(out, "Ключ лаунчера не подходит к этому серверу.");
    }
    const Handler handler = find_handler(*kind);
    if (handler == nullptr) {
        return refuse(out, "Запрос типа " + std::to_string(*kind) + " этим сервером не обслуживается.");
    }
    // Every kind but the liveness check and the launcher image needs the database: when it does
    // not answer, the player is told so now, never given a "no" that would sign them out or call
    // a right password wrong.
    if (*kind >= 2) {
        if (auto checked = services.storage.check(storage::Clock::now() + settings.database_timeout); !checked) {
            std::cerr << "launcher-server: database unavailable, request of kind " << int(*kind) << " refused: "
                      << checked.error().message << '\n';
            return refuse(out, std::string(kDatabaseUnavailable));
        }
    }
    if (auto r = stream::write_bool(out, true); !r) return r;
    const auto catalogue = services.builds.current();
    Exchange exchange{settings, services.storage, *catalogue, client, in, out};
    return handler(exchange);
}

}  // namespace quill::server
