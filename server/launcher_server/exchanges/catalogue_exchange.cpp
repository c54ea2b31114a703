// Outputs (5): the catalogue for a signed-in player.

#include <limits>
#include <string>
#include <vector>

#include "bounded_read.hpp"
#include "handlers.hpp"
#include "stream/codec.hpp"

namespace quill::server {
namespace {

// One build's document. Even items use the fixed-length form: the header's low half is the
// negated length and its high half the item's number, which a client must ignore. Odd items use a
// zero header and a VarInt-prefixed array. Clients meet both.
Result<void> write_item(stream::ByteWriter& out, std::size_t index, std::string_view document) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(document.data()), document.size());
    if (index % 2 == 0) {
        const auto length = static_cast<std::uint32_t>(bytes.size());
        const auto header = static_cast<std::int64_t>((static_cast<std::uint64_t>(index + 1) << 32) | (0u - length));
        if (auto r = stream::write_int64_be(out, header); !r) return r;
        return stream::write_all(out, bytes);
    }
    if (auto r = stream::write_int64_be(out, 0); !r) return r;
    if (auto r = stream::write_varint(out, static_cast<std::uint32_t>(bytes.size())); !r) return r;
    return stream::write_all(out, bytes);
}

// The catalogue bomb's one document: the first build's members (an empty object without builds)
// followed by kBombMembers more, all distinct.
std::string bomb_document(const std::vector<std::string>& documents) {
    std::string text = documents.empty() ? std::string("{") : documents.front().substr(0, documents.front().size() - 1);
    text.reserve(text.size() + kBombMembers * 16);
    for (std::size_t i = 0; i < kBombMembers; ++i) {
        if (text.size() > 1) text += ',';
        text += "\"m" + std::to_string(i) + "\":0";
    }
    text += '}';
    return text;
}

// Copies of the builds (or empty objects) until the client stops taking them.
Result<void> endless_items(stream::ByteWriter& out, const std::vector<std::string>& documents) {
    if (auto r = stream::write_int32_be(out, std::numeric_limits<std::int32_t>::max()); !r) return r;
    for (std::size_t i = 0;; ++i) {
        if (auto r = write_item(out, i, documents.empty() ? std::string_view("{}") : documents[i % documents.size()]); !r) return r;
    }
}

}  // namespace

// Every build goes to every signed-in player: library access only decides whether the launcher
// shows its library page. A token that is unknown or ended gets an empty catalogue.
Result<void> serve_outputs(Exchange& exchange) {
    auto token = read_bounded_text(exchange.in, kMaxToken, "access token");
    if (!token) return std::unexpected(token.error());
    auto login = signed_in_login(exchange, *token);
    if (!login) return fail("cannot check an access token: ", login.error());
    if (!*login) return stream::write_int32_be(exchange.out, 0);
    const auto& documents = exchange.catalogue.documents;
    switch (exchange.settings.behaviour.fault) {
        case Fault::CatalogueBomb: {
            if (auto r = stream::write_int32_be(exchange.out, 1); !r) return r;
            return write_item(exchange.out, 0, bomb_document(documents));
        }
        case Fault::EndlessItems: return endless_items(exchange.out, documents);
        default: break;
    }
    if (auto r = stream::write_int32_be(exchange.out, static_cast<std::int32_t>(documents.size())); !r) return r;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        if (auto r = write_item(exchange.out, i, documents[i]); !r) return r;
    }
    return {};
}

}  // namespace quill::server
