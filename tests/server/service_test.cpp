// The service around the exchanges: settings from the file and the options, the HTTP side port,
// a graceful stop, and the builds switched in one step by a reload through the control socket.

#include <gtest/gtest.h>

#include <thread>

#include "packet/impl/auth.hpp"
#include "packet/impl/packet.hpp"
#include "server/server_data.hpp"
#include "service/control_socket.hpp"
#include "service/settings.hpp"
#include "service/side_port.hpp"
#include "stream/codec.hpp"
#include "support/reference_server.hpp"

using namespace quill;
using namespace std::chrono_literals;

namespace {

std::string http_get(std::uint16_t port, const std::string& request) {
    auto addresses = platform::resolve("127.0.0.1", port);
    auto socket = platform::connect_to(addresses.value().front());
    if (!socket) return "";
    (void)socket->set_receive_timeout_ms(5000);
    (void)socket->send(std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size()));
    std::string answer;
    std::uint8_t block[512];
    for (;;) {
        auto got = socket->receive(block);
        if (!got || *got == 0) return answer;
        answer.append(reinterpret_cast<const char*>(block), *got);
    }
}

TEST(Settings, TheFileThenTheOptionsOverIt) {
    test::ServerData folder;
    const auto file = folder.data().parent_path() / "server.toml";
    test::ServerData::write(file, "port = 4000\nmax_failed_sign_ins = 7\nproxy_from = [\"10.0.0.2\"]\ndatabase = \"sqlite:/x\"\n");
    const std::vector<std::string> arguments{"--config", file.string(), "--port", "4001"};
    auto settings = server::read_settings(arguments, server::Settings{});
    ASSERT_TRUE(settings) << settings.error().message;
    EXPECT_EQ(settings->port, 4001);
    EXPECT_EQ(settings->sign_in_limit.limit, 7u);
    EXPECT_EQ(settings->proxy_from, std::vector<std::string>{"10.0.0.2"});
    EXPECT_FALSE(settings->development());
    EXPECT_EQ(settings->iterations(), 600000u);

    const std::vector<std::pair<std::string, std::string>> refused{
        {"prot = 1\n", "prot is not a setting"},
        {"port = 70000\n", "port"},
        {"port = [\n", "line 1"},
        {"proxy_from = \"10.0.0.2\"\n", "list of addresses"},
    };
    for (const auto& [text, expected] : refused) {
        test::ServerData::write(file, text);
        auto bad = server::read_settings(std::vector<std::string>{"--config", file.string()}, server::Settings{});
        ASSERT_FALSE(bad) << text;
        EXPECT_NE(bad.error().message.find(expected), std::string::npos) << bad.error().message;
    }
    auto unknown = server::read_settings(std::vector<std::string>{"--no-config", "--prot", "1"}, server::Settings{});
    ASSERT_FALSE(unknown);
    // A database password never stands on the command line or in the file's URL.
    auto with_password = server::storage::parse_database_name("postgresql://launcher:secret@db.example/launcher");
    ASSERT_FALSE(with_password);
    EXPECT_NE(with_password.error().message.find("database_password_file"), std::string::npos);
    EXPECT_EQ(with_password.error().message.find("secret"), std::string::npos);
    EXPECT_TRUE(server::storage::parse_database_name("postgresql://launcher@db.example/launcher"));
    EXPECT_FALSE(server::storage::parse_database_name("mysql://x"));
    // Without a file or a database: the development setup, with cheap hashes.
    auto development = server::read_settings(std::vector<std::string>{"--no-config"}, server::Settings{});
    ASSERT_TRUE(development);
    EXPECT_TRUE(development->development());
    EXPECT_EQ(development->iterations(), 1000u);
}

TEST(SidePort, AnswersItsRoutesAndNothingElse) {
    auto side = server::SidePort::start("127.0.0.1", 0, {server::HttpRoute{"/alive", [] { return server::HttpAnswer{200, "alive\n"}; }}});
    ASSERT_TRUE(side) << side.error().message;
    const auto port = (*side)->port();
    const std::vector<std::pair<std::string, std::string>> cases{
        {"GET /alive HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK"},
        {"GET /alive?probe=1 HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
        {"GET /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 404"},
        {"POST /alive HTTP/1.1\r\n\r\n", "HTTP/1.1 405"},
        {"nonsense\r\n\r\n", "HTTP/1.1 400"},
        {std::string(5000, 'x'), "HTTP/1.1 400"},
    };
    for (const auto& [request, expected] : cases) {
        const auto answer = http_get(port, request);
        EXPECT_TRUE(answer.starts_with(expected)) << request.substr(0, 40) << " -> " << answer;
    }
    EXPECT_NE(http_get(port, "GET /alive HTTP/1.1\r\n\r\n").find("\r\n\r\nalive\n"), std::string::npos);
}

// A stop lets the running exchange finish and takes no new connection meanwhile.
TEST(GracefulStop, RunningExchangesFinishNewOnesAreNotTaken) {
    test::ReferenceServer server;
    auto running = stream::connect(server.stream(), 2);  // a sign-in that has its first status
    ASSERT_TRUE(running);
    ASSERT_EQ(stream::read_bool(running->reader).value_or(false), true);
    std::size_t cut_off = 99;
    std::thread stopping([&] { cut_off = server.server().drain(20s); });
    for (int i = 0; i < 200 && server.server().accepting(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(server.server().accepting());
    EXPECT_FALSE(packet::server_is_alive(server.stream()));
    // The sign-in goes on to its answer.
    ASSERT_TRUE(stream::write_string(running->writer, "developer", 255));
    ASSERT_TRUE(stream::write_bytes(running->writer, std::vector<std::uint8_t>(256, 1), 2048));
    EXPECT_EQ(stream::read_bool(running->reader).value_or(true), false);  // not the password: a plain "no"
    stopping.join();
    EXPECT_EQ(cut_off, 0u);
}

// A reload switches to the builds as the folder holds them now; the catalogue taken before keeps
// reading the folder it was made from, even after the operator moved a new copy into its place.
TEST(BuildsReload, SwitchesInOneStepThroughTheControlSocket) {
    test::ServerData data;
    data.write_description("alpha", test::ServerData::description("alpha"));
    data.write_build_file("alpha", "client/client.jar", "old contents");
    test::ReferenceServer server([&](server::ServerSetup& setup) { setup.data_dir = data.data(); });
    auto& builds = server.server().builds();
    const auto before = builds.current();

    const auto output = data.data() / "output";
    std::filesystem::rename(output / "alpha", output / "alpha.old");
    data.write_build_file("alpha", "client/client.jar", "the new contents");
    data.write_description("beta", test::ServerData::description("beta"));
    data.write_build_file("beta", "b.txt", "b");
    const auto socket_path = data.data().parent_path() / "control.socket";
    auto control = server::ControlSocket::start(socket_path, [&] {
        auto reloaded = builds.reload();
        return reloaded ? "reloaded " + std::to_string(*reloaded) + " builds" : "failed: " + reloaded.error();
    });
    ASSERT_TRUE(control) << control.error().message;
    EXPECT_EQ(server::send_control_command(socket_path, "reload").value_or(""), "reloaded 2 builds");

    const auto after = builds.current();
    ASSERT_EQ(after->outputs.size(), 2u);
    EXPECT_EQ(after->outputs[0].files[0].size, 16);
    ASSERT_EQ(before->outputs.size(), 1u);
    EXPECT_EQ(before->outputs[0].files[0].size, 12);
    const auto read_through = [](const server::BuildFolder& folder) {
        auto file = folder.open_file("client/client.jar");
        char text[64] = {};
        const auto got = file ? ::read(file->get(), text, sizeof text) : -1;
        return std::string(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    };
    EXPECT_EQ(read_through(before->folders[0]), "old contents");
    EXPECT_EQ(read_through(after->folders[0]), "the new contents");

    // A broken description: the reload fails and the builds in service stay.
    test::ServerData::write(data.data() / "builds" / "gamma.json", "{");
    EXPECT_TRUE(server::send_control_command(socket_path, "reload").value_or("").starts_with("failed: "));
    EXPECT_EQ(builds.current(), after);
}

}  // namespace
