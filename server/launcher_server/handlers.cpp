/*
 * Admits one connection and hands it to the exchange for its kind. The whole handshake is read
 * before anything is answered, then the masked number, the key's modulus and the kind are checked
 * in turn. The answer opens with a boolean: false is followed by a refusal text, true by whatever
 * the handler writes.
 */
#include "handlers.hpp"

#include "launcher_server.hpp"
#include "stream/codec.hpp"

namespace quill::server {
namespace {

// A modulus of a 4096-bit key with its sign byte is the largest a launcher could present.
constexpr std::int32_t kMaxModulusLength = 513;

IoResult<void> refuse(stream::ByteWriter& out, const std::string& reason) {
    if (auto r = stream::write_bool(out, false); !r) return r;
    return stream::write_string(out, reason, 1024);
}

IoResult<void> serve_alive(Exchange& exchange) { return stream::write_bool(exchange.out, true); }

}  // namespace

Handler find_handler(std::uint8_t kind) {
    switch (kind) {
        case 0: return &serve_alive;
        default: return nullptr;
    }
}

IoResult<void> serve_connection(const ServerSetup& setup, stream::ByteReader& in, stream::ByteWriter& out) {
    auto value = stream::read_int32(in);
    if (!value) return std::unexpected(value.error());
    auto length = stream::read_varint(in);
    if (!length) return std::unexpected(length.error());
    if (*length < 0 || *length > kMaxModulusLength) return io_fail(IoErrorKind::InvalidData, "modulus length out of range");
    auto modulus = stream::read_bytes(in, -*length);
    if (!modulus) return std::unexpected(modulus.error());
    auto kind = stream::read_byte(in);
    if (!kind) return std::unexpected(kind.error());

    // The mask has 16 bits, so the XOR changes the low half only: with mask 0x00FF, 0x12345678
    // becomes 0x12345687.
    const auto unmasked = static_cast<std::int32_t>(static_cast<std::uint32_t>(*value) ^ setup.handshake_mask);
    if (unmasked != setup.magic_value) return refuse(out, "Версия лаунчера не поддерживается сервером. Обновите лаунчер.");
    if (*modulus != stream::bigint_bytes(setup.key.public_key().modulus)) {
        return refuse(out, "Ключ лаунчера не подходит к этому серверу.");
    }
    // Looked up before true is written, because after that boolean an unknown kind could no longer
    // be refused with a text.
    const Handler handler = find_handler(*kind);
    if (handler == nullptr) {
        return refuse(out, "Запрос типа " + std::to_string(*kind) + " этим сервером не обслуживается.");
    }
    if (auto r = stream::write_bool(out, true); !r) return r;
    Exchange exchange{setup, in, out};
    return handler(exchange);
}

}  // namespace quill::server
