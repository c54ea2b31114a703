#pragma once
// The reference launcher server run inside the test process on a free loopback port, with a
// SQLite database of its own (in a temporary folder, removed with the server) into which the data
// folder's users.json is imported at start, unless the test gives it a database.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "service/launcher_server.hpp"
#include "stream/connection.hpp"

namespace quill::test {

constexpr std::int32_t kTestMagic = 0x0BADCAFE;
// The test data's hashes are this cheap, and so are the ones the servers here make.
constexpr std::uint32_t kTestIterations = 1000;

class ReferenceServer {
public:
    explicit ReferenceServer(std::chrono::milliseconds io_timeout = std::chrono::milliseconds(15000),
                             std::optional<std::vector<std::uint8_t>> launcher_image = std::nullopt);
    // Offers `launcher_image` as the newer launcher.
    explicit ReferenceServer(std::vector<std::uint8_t> launcher_image)
        : ReferenceServer(std::chrono::milliseconds(15000), std::move(launcher_image)) {}
    // The development setup changed by `adjust` (another data folder, a database, limits).
    explicit ReferenceServer(const std::function<void(server::ServerSetup&)>& adjust);
    ~ReferenceServer();

    std::uint16_t port() const { return server_->port(); }
    const crypto::RsaPublicKey& public_key() const { return public_key_; }
    server::LauncherServer& server() { return *server_; }
    server::storage::Storage& storage() { return server_->storage(); }
    // A connection context that the server admits.
    stream::Stream stream() const;

private:
    void start(server::ServerSetup setup);
    void start_listening(server::ServerSetup setup);

    std::filesystem::path database_folder_;
    crypto::RsaPublicKey public_key_;
    std::unique_ptr<server::LauncherServer> server_;
    std::thread thread_;
};

// A SQLite database in a new temporary folder, removed with the object.
class TemporaryDatabase {
public:
    TemporaryDatabase();
    ~TemporaryDatabase();
    TemporaryDatabase(const TemporaryDatabase&) = delete;
    TemporaryDatabase& operator=(const TemporaryDatabase&) = delete;
    std::filesystem::path file() const { return folder_ / "launcher.sqlite"; }
    std::shared_ptr<server::storage::Storage> open() const;

private:
    std::filesystem::path folder_;
};

}  // namespace quill::test
