#pragma once
// The reference launcher server run inside the test process on a free loopback port.

#include <memory>
#include <thread>

#include "launcher_server.hpp"
#include "stream/connection.hpp"

namespace quill::test {

constexpr std::int32_t kTestMagic = 0x0BADCAFE;

class ReferenceServer {
public:
    explicit ReferenceServer(std::chrono::milliseconds io_timeout = std::chrono::milliseconds(15000));
    ~ReferenceServer();

    std::uint16_t port() const { return server_->port(); }
    const crypto::RsaPublicKey& public_key() const { return public_key_; }
    // A connection context that the server admits.
    stream::Stream stream() const;

private:
    crypto::RsaPublicKey public_key_;
    std::unique_ptr<server::LauncherServer> server_;
    std::thread thread_;
};

}  // namespace quill::test
