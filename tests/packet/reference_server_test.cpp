// Whole exchanges against the reference server in-process (a tool of the build machine, so these
// run in the Linux build only; the Windows invoker meets it as a separate process).
#include <gtest/gtest.h>

#include "packet/impl/launcher.hpp"
#include "packet/impl/packet.hpp"
#include "support/reference_server.hpp"
#include "wire_bytes.hpp"

using namespace quill;

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::random_bytes;

TEST(ServerIsAlive, TrueAgainstTheReferenceServer) {
    test::ReferenceServer server;
    auto alive = packet::server_is_alive(server.stream());
    ASSERT_TRUE(alive) << alive.error().message;
    EXPECT_TRUE(*alive);
}

TEST(LauncherUpdate, AgainstTheReferenceServer) {
    // Several 64 KiB chunks and a short last one, so the server mixes both chunk forms.
    const Bytes newer = random_bytes(3 * 64 * 1024 + 123, 1);
    const Bytes running = random_bytes(5000, 2);
    struct Case {
        std::optional<Bytes> offered;
        Bytes running;
        Bytes expected;
    };
    const std::vector<Case> cases{
        {std::nullopt, running, {}},    // the server offers no launcher
        {running, running, {}},         // the running launcher is the offered one
        {newer, running, newer},        // an update, in chunks of both forms
        {Bytes{0x42}, running, {0x42}},  // one short chunk
    };
    for (const auto& c : cases) {
        test::ReferenceServer server(std::chrono::milliseconds(15000), c.offered);
        auto image = packet::launcher_update(server.stream(), c.running);
        ASSERT_TRUE(image) << image.error().message;
        EXPECT_EQ(*image, c.expected);
    }
}

}  // namespace
