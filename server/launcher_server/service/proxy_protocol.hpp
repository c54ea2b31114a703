#pragma once
// The PROXY protocol, version 2 (the binary header a TCP balancer such as HAProxy sends with
// `send-proxy-v2` before the client's own bytes): read only from connections whose peer is one of
// the configured balancers, so nobody else can claim another address. The launcher's bytes follow
// unchanged.

#include <optional>
#include <string>

#include "common/error.hpp"
#include "stream/byte_io.hpp"

namespace quill::server {

// The client's address from the header ("203.0.113.7", "2001:db8::1"); nothing for a LOCAL header
// (the balancer's own health check) or an address family other than TCP over IPv4 or IPv6. Fails
// on anything that is not a version 2 header, before reading past it.
Result<std::optional<std::string>> read_proxy_header(stream::ByteReader& in);

}  // namespace quill::server
