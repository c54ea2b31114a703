#include "reference_server.hpp"

#include <stdexcept>

#include "quill_build_settings.hpp"
#include "support/test_stream.hpp"

namespace quill::test {

ReferenceServer::ReferenceServer(std::chrono::milliseconds io_timeout, std::optional<std::vector<std::uint8_t>> launcher_image) {
    auto key = server::ServerKey::load_pem(QUILL_DEV_PRIVATE_KEY);
    if (!key) throw std::runtime_error(key.error());
    public_key_ = key->public_key();
    server::ServerSetup setup{
        .key = std::move(*key),
        .magic_value = kTestMagic,
        .handshake_mask = build_settings::kHandshakeMask,
        .data_dir = QUILL_SERVER_DATA_DIR,
        .launcher_image = std::move(launcher_image),
        .io_timeout = io_timeout,
    };
    auto listening = server::LauncherServer::listen(std::move(setup), 0);
    if (!listening) throw std::runtime_error(listening.error());
    server_ = std::move(*listening);
    thread_ = std::thread([this] { server_->run(); });
}

ReferenceServer::~ReferenceServer() {
    server_->stop();
    thread_.join();
}

stream::Stream ReferenceServer::stream() const {
    auto s = stream_to(port(), public_key_);
    s.handshake_value = kTestMagic;
    return s;
}

}  // namespace quill::test
