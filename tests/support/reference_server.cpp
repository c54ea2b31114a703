#include "reference_server.hpp"

#include <stdexcept>

#include "quill_build_settings.hpp"
#include "support/build_paths.hpp"
#include "support/test_stream.hpp"

namespace quill::test {

namespace {

server::ServerSetup development_setup() {
    auto key = server::ServerKey::load_pem(dev_private_key());
    if (!key) throw std::runtime_error(key.error());
    return server::ServerSetup{
        .key = std::move(*key),
        .magic_value = kTestMagic,
        .handshake_mask = build_settings::kHandshakeMask,
        .data_dir = server_source_data(),
    };
}

}  // namespace

ReferenceServer::ReferenceServer(std::chrono::milliseconds io_timeout, std::optional<std::vector<std::uint8_t>> launcher_image) {
    auto setup = development_setup();
    setup.launcher_image = std::move(launcher_image);
    setup.io_timeout = io_timeout;
    start(std::move(setup));
}

ReferenceServer::ReferenceServer(const std::function<void(server::ServerSetup&)>& adjust) {
    auto setup = development_setup();
    adjust(setup);
    start(std::move(setup));
}

void ReferenceServer::start(server::ServerSetup setup) {
    public_key_ = setup.key.public_key();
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
