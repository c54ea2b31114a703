#pragma once
// The reference launcher server run inside the test process on a free loopback port.

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "launcher_server.hpp"
#include "stream/connection.hpp"

namespace quill::test {

constexpr std::int32_t kTestMagic = 0x0BADCAFE;

class ReferenceServer {
public:
    explicit ReferenceServer(std::chrono::milliseconds io_timeout = std::chrono::milliseconds(15000),
                             std::optional<std::vector<std::uint8_t>> launcher_image = std::nullopt);
    // Offers `launcher_image` as the newer launcher.
    explicit ReferenceServer(std::vector<std::uint8_t> launcher_image)
        : ReferenceServer(std::chrono::milliseconds(15000), std::move(launcher_image)) {}
    // The development setup changed by `adjust` (another data folder, a state folder, limits).
    explicit ReferenceServer(const std::function<void(server::ServerSetup&)>& adjust);
    ~ReferenceServer();

    std::uint16_t port() const { return server_->port(); }
    const crypto::RsaPublicKey& public_key() const { return public_key_; }
    // A connection context that the server admits.
    stream::Stream stream() const;

private:
    void start(server::ServerSetup setup);

    crypto::RsaPublicKey public_key_;
    std::unique_ptr<server::LauncherServer> server_;
    std::thread thread_;
};

}  // namespace quill::test
