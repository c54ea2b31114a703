#include "proxy_protocol.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "stream/codec.hpp"

namespace quill::server {
namespace {

constexpr std::array<std::uint8_t, 12> kSignature{0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
// Addresses and a few TLVs (HAProxy's unique id, SSL facts) fit well within this.
constexpr std::size_t kMaxHeaderBody = 1024;

}  // namespace

Result<std::optional<std::string>> read_proxy_header(stream::ByteReader& in) {
    std::array<std::uint8_t, 16> fixed{};
    if (auto r = stream::read_exact(in, fixed); !r) return std::unexpected(r.error());
    if (!std::equal(kSignature.begin(), kSignature.end(), fixed.begin())) {
        return fail(ErrorKind::InvalidData, "a balancer's connection without a PROXY protocol v2 header");
    }
    const std::uint8_t version_command = fixed[12];
    const std::uint8_t family = fixed[13];
    const std::size_t length = static_cast<std::size_t>(fixed[14]) << 8 | fixed[15];
    if (version_command >> 4 != 2 || (version_command & 0x0F) > 1) return fail(ErrorKind::InvalidData, "not a PROXY protocol v2 header");
    if (length > kMaxHeaderBody) return fail(ErrorKind::InvalidData, "a PROXY protocol header longer than it can be");
    std::vector<std::uint8_t> body(length);
    if (auto r = stream::read_exact(in, body); !r) return std::unexpected(r.error());

    if ((version_command & 0x0F) == 0) return std::optional<std::string>{};  // LOCAL: the balancer itself
    char text[INET6_ADDRSTRLEN] = {};
    if (family == 0x11) {  // TCP over IPv4: source, destination, source port, destination port
        if (length < 12) return fail(ErrorKind::InvalidData, "a PROXY protocol IPv4 header too short");
        if (::inet_ntop(AF_INET, body.data(), text, sizeof text) == nullptr) return fail(ErrorKind::InvalidData, "bad IPv4 address");
        return std::optional<std::string>(text);
    }
    if (family == 0x21) {  // TCP over IPv6
        if (length < 36) return fail(ErrorKind::InvalidData, "a PROXY protocol IPv6 header too short");
        if (::inet_ntop(AF_INET6, body.data(), text, sizeof text) == nullptr) return fail(ErrorKind::InvalidData, "bad IPv6 address");
        return std::optional<std::string>(text);
    }
    return std::optional<std::string>{};  // UNSPEC or a family without an address we could count
}

}  // namespace quill::server
