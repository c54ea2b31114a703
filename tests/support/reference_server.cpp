/*
 * Runs a launcher server on its own thread, set up with development keys and cheap test settings,
 * and gives it a temporary SQLite database unless the setup already carries a storage. Both
 * constructors end in start(), which wraps start_listening() so that a failure removes the new
 * folder. The destructor undoes this in order: stop, join, release the server, delete the folder.
 */
#include "reference_server.hpp"

#include <stdlib.h>

#include <stdexcept>

#include "accounts/players.hpp"
#include "accounts/users_file.hpp"
#include "quill_build_settings.hpp"
#include "support/build_paths.hpp"
#include "support/test_stream.hpp"

namespace quill::test {

namespace {

server::ServerSetup development_setup() {
    auto key = server::ServerKey::load_pem(dev_private_key());
    if (!key) throw std::runtime_error(key.error());
    // The null storage tells start_listening() to create a database; an adjust function that sets
    // one keeps its own.
    return server::ServerSetup{
        .exchange = {.key = std::move(*key),
                     .magic_value = kTestMagic,
                     .handshake_mask = build_settings::kHandshakeMask,
                     .password_iterations = kTestIterations},
        .storage = nullptr,
        .data_dir = server_source_data(),
    };
}

std::filesystem::path make_temporary_folder() {
    // mkdtemp replaces the six X characters in place, so the string must be writable and
    // afterwards holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "quill-database-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

TemporaryDatabase::TemporaryDatabase() : folder_(make_temporary_folder()) {}

TemporaryDatabase::~TemporaryDatabase() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ec);
}

std::shared_ptr<server::storage::Storage> TemporaryDatabase::open() const {
    auto storage = server::storage::Storage::open(server::storage::SqliteFile{file()}, 4,
                                                  server::storage::Clock::now() + std::chrono::seconds(30));
    if (!storage) throw std::runtime_error(storage.error().message);
    return std::move(*storage);
}

ReferenceServer::ReferenceServer(std::chrono::milliseconds io_timeout, std::optional<std::vector<std::uint8_t>> launcher_image) {
    auto setup = development_setup();
    setup.exchange.launcher_image = std::move(launcher_image);
    setup.io_timeout = io_timeout;
    start(std::move(setup));
}

ReferenceServer::ReferenceServer(const std::function<void(server::ServerSetup&)>& adjust) {
    auto setup = development_setup();
    adjust(setup);
    start(std::move(setup));
}

void ReferenceServer::start(server::ServerSetup setup) {
    try {
        start_listening(std::move(setup));
    } catch (...) {
        std::error_code ec;
        if (!database_folder_.empty()) std::filesystem::remove_all(database_folder_, ec);
        throw;
    }
}

void ReferenceServer::start_listening(server::ServerSetup setup) {
    // Taken now because the setup, key included, is moved into the server below.
    public_key_ = setup.exchange.key.public_key();
    if (!setup.storage) {
        database_folder_ = make_temporary_folder();
        auto storage = server::storage::Storage::open(server::storage::SqliteFile{database_folder_ / "launcher.sqlite"}, 8,
                                                      server::storage::Clock::now() + std::chrono::seconds(30));
        if (!storage) throw std::runtime_error(storage.error().message);
        setup.storage = std::move(*storage);
        const auto users = server::users_file(setup.data_dir);
        std::error_code ec;
        // The import happens only for a database made here, and a missing users file simply leaves
        // it without imported users.
        if (std::filesystem::exists(users, ec)) {
            auto imported = server::import_users(*setup.storage, users, server::storage::Clock::now() + std::chrono::seconds(30));
            if (!imported) throw std::runtime_error(imported.error());
        }
    }
    auto listening = server::LauncherServer::listen(std::move(setup), 0);
    if (!listening) throw std::runtime_error(listening.error());
    server_ = std::move(*listening);
    // Started last, since the thread uses server_ and nothing after it can fail and leave it
    // running.
    thread_ = std::thread([this] { server_->run(); });
}

ReferenceServer::~ReferenceServer() {
    if (server_) {
        server_->stop();
        thread_.join();
        // The server lets go of its storage before the folder with the database file is deleted.
        server_.reset();
    }
    if (!database_folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(database_folder_, ec);
    }
}

stream::Stream ReferenceServer::stream() const {
    auto s = stream_to(port(), public_key_);
    // This is the default magic value, so a server whose adjust function changed it needs a stream
    // changed to match.
    s.handshake_value = kTestMagic;
    return s;
}

}  // namespace quill::test
