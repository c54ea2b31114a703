// The reference server's hostile modes, seen on the wire: what each one sends, so that the
// launcher's tests against them meet exactly the peer they mean to.

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include <nlohmann/json.hpp>

#include "packet/impl/auth.hpp"
#include "packet/impl/download_reply.hpp"
#include "packet/impl/output.hpp"
#include "packet/impl/output_reply.hpp"
#include "server/server_data.hpp"
#include "stream/codec.hpp"
#include "support/reference_server.hpp"

using namespace quill;

namespace {

class HostileModes : public ::testing::Test {
protected:
    HostileModes() {
        data_.add_user("player", "pw", false);
        data_.write_description("alpha", test::ServerData::description("alpha"));
        data_.write_build_file("alpha", "client/client.jar", std::string(300, 'c'));
        data_.write_build_file("alpha", "readme.txt", "текст");
    }

    test::ReferenceServer start(server::Behaviour behaviour) {
        return test::ReferenceServer([&](server::ServerSetup& setup) {
            setup.data_dir = data_.data();
            setup.exchange.behaviour = behaviour;
        });
    }

    static std::string token(const test::ReferenceServer& server) {
        auto profile = packet::try_authorize(server.stream(), "player", "pw");
        EXPECT_TRUE(profile);
        return profile ? profile->token : std::string();
    }

    // A download connection of build alpha, admitted.
    static stream::Connection download(const test::ReferenceServer& server) {
        const auto access = token(server);
        auto connection = stream::connect(server.stream(), 6);
        EXPECT_TRUE(connection);
        EXPECT_TRUE(stream::write_string(connection->writer, "alpha", 255));
        EXPECT_TRUE(stream::write_string(connection->writer, access, 255));
        EXPECT_EQ(stream::read_bool(connection->reader).value_or(false), true);
        return std::move(*connection);
    }

    static void request(stream::Connection& connection, const std::string& name) {
        EXPECT_TRUE(stream::write_byte(connection.writer, 1));
        EXPECT_TRUE(stream::write_int32_be(connection.writer, static_cast<std::int32_t>(name.size())));
        EXPECT_TRUE(stream::write_varint(connection.writer, static_cast<std::uint32_t>(name.size())));
        EXPECT_TRUE(stream::write_all(connection.writer, std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size())));
    }

    // The bytes of every chunk up to the closing header.
    static std::size_t received_bytes(stream::Connection& connection) {
        std::size_t total = 0;
        for (;;) {
            auto chunk = packet::read_chunk(connection.reader);
            EXPECT_TRUE(chunk) << chunk.error().message;
            if (!chunk || !*chunk) return total;
            total += (*chunk)->size();
        }
    }

    // The catalogue's count, with the connection left at the first item.
    static std::pair<stream::Connection, std::int32_t> catalogue(const test::ReferenceServer& server) {
        const auto access = token(server);
        auto connection = stream::connect(server.stream(), 5);
        EXPECT_TRUE(connection);
        EXPECT_TRUE(stream::write_string(connection->writer, access, 255));
        const auto count = stream::read_int32(connection->reader);
        EXPECT_TRUE(count);
        return {std::move(*connection), count.value_or(0)};
    }

    static std::vector<std::uint8_t> item(stream::Connection& connection) {
        auto header = stream::read_int64(connection.reader);
        EXPECT_TRUE(header);
        auto document = stream::read_bytes(connection.reader, static_cast<std::int32_t>(static_cast<std::uint32_t>(header.value_or(0))));
        EXPECT_TRUE(document);
        return document.value_or(std::vector<std::uint8_t>{});
    }

    test::ServerData data_;
};

TEST_F(HostileModes, SkipFileSkipsTheFirstServedNameOfEachDownload) {
    auto server = start({.fault = server::Fault::SkipFile});
    for (int round = 0; round < 2; ++round) {
        auto connection = download(server);
        request(connection, "../output/alpha/nope");  // never served: not the one skipped
        EXPECT_EQ(packet::read_file_answer(connection.reader).value_or(packet::FileAnswer::Contents), packet::FileAnswer::Skipped);
        request(connection, "../output/alpha/readme.txt");
        EXPECT_EQ(packet::read_file_answer(connection.reader).value_or(packet::FileAnswer::Contents), packet::FileAnswer::Skipped);
        request(connection, "../output/alpha/readme.txt");
        ASSERT_EQ(packet::read_file_answer(connection.reader).value_or(packet::FileAnswer::Skipped), packet::FileAnswer::Contents);
        EXPECT_EQ(received_bytes(connection), std::string("текст").size());
    }
}

TEST_F(HostileModes, OverrunFileSendsMoreThanTheFileHolds) {
    auto server = start({.chunk_size = 1 << 20, .fault = server::Fault::OverrunFile});
    auto connection = download(server);
    request(connection, "../output/alpha/client/client.jar");
    ASSERT_EQ(packet::read_file_answer(connection.reader).value_or(packet::FileAnswer::Skipped), packet::FileAnswer::Contents);
    EXPECT_EQ(received_bytes(connection), 300 + server::kOverrunBytes);
}

TEST_F(HostileModes, CatalogueBombIsOneDocumentOfDistinctMembers) {
    auto server = start({.fault = server::Fault::CatalogueBomb});
    auto [connection, count] = catalogue(server);
    ASSERT_EQ(count, 1);
    const auto bytes = item(connection);
    const auto document = nlohmann::json::parse(bytes.begin(), bytes.end());
    ASSERT_TRUE(document.is_object());
    // Every member of the build (its files included) and the added ones, none of them twice.
    EXPECT_EQ(document.size(), 15 + server::kBombMembers);
    EXPECT_EQ(document.at("id"), "alpha");
}

TEST_F(HostileModes, EndlessItemsNeverEnd) {
    auto server = start({.fault = server::Fault::EndlessItems});
    auto [connection, count] = catalogue(server);
    EXPECT_EQ(count, std::numeric_limits<std::int32_t>::max());
    // Far more items than builds, each a whole build.
    for (int i = 0; i < 3000; ++i) {
        const auto output = packet::parse_output(item(connection));
        ASSERT_TRUE(output) << i;
        EXPECT_EQ(output->id, "alpha");
    }
}

TEST_F(HostileModes, TrickleSendsTheSameAnswersAByteAtATime) {
    const auto interval = std::chrono::milliseconds(2);
    auto server = start({.fault = server::Fault::Trickle, .trickle_interval = interval});
    const auto access = token(server);
    ASSERT_FALSE(access.empty());
    const auto started = std::chrono::steady_clock::now();
    auto outputs = packet::fetch_outputs(server.stream(), access);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(outputs) << outputs.error().message;
    ASSERT_EQ(outputs->size(), 1u);
    EXPECT_EQ(outputs->front().files.size(), 2u);
    // Each byte after the admission waited its interval: the answer cannot have come sooner.
    const auto document = catalogue::to_json(outputs->front()).dump();
    EXPECT_GE(took, interval * static_cast<int>(document.size()));
}

}  // namespace
