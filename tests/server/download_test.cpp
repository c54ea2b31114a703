/*
 * Runs the client's download against a reference server and checks what ends up in the game
 * folder, both for a server that behaves and for one that breaks off or sends bad chunks. The
 * fixture's download_all follows the order a real client needs: sign in, fetch the build, work out
 * which files are missing, then transfer them. Two further tests speak the protocol directly, to
 * ask for files and builds that the normal client would not request.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "packet/impl/auth.hpp"
#include "packet/impl/download.hpp"
#include "packet/impl/download_reply.hpp"
#include "packet/impl/output.hpp"
#include "rest/verify_build.hpp"
#include "server/server_data.hpp"
#include "stream/codec.hpp"
#include "support/md5_of.hpp"
#include "support/reference_server.hpp"

using namespace quill;
namespace fs = std::filesystem;

namespace {

// Contents that reveal misplaced chunks. Bytes 0, 1 and 7 are 0, 31 and 218 (217 + 1). The i / 7
// term keeps the sequence from repeating every 256 bytes: byte 256 is 36, not 0 again.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 7) & 0xFF);
    return bytes;
}

// A file that cannot be opened gives an empty string, just like an empty file, so callers have to
// test existence separately where that matters.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Looks through subfolders too. The iterator throws if the folder does not exist, so callers must
// know that it does.
std::vector<std::string> temporary_files(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".part") found.push_back(entry.path().string());
    }
    return found;
}

// One build of a few files, one of them many chunks long, served from a data folder of the test.
class Download : public ::testing::Test {
protected:
    Download() {
        data_.add_user("player", "pw", false);
        data_.write_description("alpha", test::ServerData::description("alpha"));
        data_.write_build_file("alpha", "client/client.jar", pattern(1000));
        data_.write_build_file("alpha", "client/mods/empty.jar", "");
        data_.write_build_file("alpha", "libraries/deep/lib.bin", pattern(77));
        data_.write_build_file("alpha", "readme.txt", "текст");
        data_.write_description("beta", test::ServerData::description("beta"));
        data_.write_build_file("beta", "secret.txt", "beta only");
        // Placed beside the data folder, not in it, so downloaded files cannot mix with the served
        // ones. It is not created here: the download starts without a game folder.
        game_ = data_.data().parent_path() / "game";
    }

    test::ReferenceServer start(server::Behaviour behaviour) {
        return test::ReferenceServer([&](server::ServerSetup& setup) {
            setup.data_dir = data_.data();
            setup.exchange.behaviour = behaviour;
        });
    }

    // Signs in, fetches the build and downloads every file of it into the game folder.
    bool download_all(const test::ReferenceServer& server, stream::Stream stream, std::vector<Json>& events) {
        auto profile = packet::try_authorize(server.stream(), "player", "pw");
        EXPECT_TRUE(profile);
        auto outputs = packet::fetch_outputs(server.stream(), profile->token);
        EXPECT_TRUE(outputs && !outputs->empty());
        alpha_ = outputs->at(0);
        settings_.game_dir = game_.string();
        // What the play flow asks for: every file, the game folder being new.
        const auto files = rest::check_client_updates(alpha_, settings_, false, pool_);
        EXPECT_EQ(files.size(), alpha_.files.size());
        packet::PauseRegistry pauses;
        std::ostringstream errors;
        return packet::client_update(stream, alpha_, settings_, profile->token, files, pauses,
                                     [&](const Json& payload) { events.push_back(payload); }, errors);
    }

    test::ServerData data_;
    fs::path game_;
    catalogue::Output alpha_;
    config::Settings settings_;
    rest::ParallelPool pool_{2};
};

TEST_F(Download, WholeBuildInSmallChunks) {
    // 64-byte chunks: the large file alternates both header forms sixteen times.
    auto server = start({.chunk_size = 64});
    // Of the 1000 bytes of client.jar, 15 chunks carry 960 and the sixteenth carries the last 40,
    // so a short final chunk is covered as well.
    std::vector<Json> events;
    ASSERT_TRUE(download_all(server, server.stream(), events));
    ASSERT_EQ(alpha_.files.size(), 4u);
    for (const auto& file : alpha_.files) {
        const std::string inside = file.download_path.substr(std::string("../output/alpha/").size());
        const std::string bytes = read_file(game_ / inside);
        EXPECT_EQ(bytes.size(), static_cast<std::size_t>(file.size)) << inside;
        EXPECT_EQ(test::md5_of(bytes), file.md5) << inside;
    }
    // The loop above cannot tell a missing empty file from a present one, as both read as zero
    // bytes, so its existence is checked here.
    EXPECT_TRUE(fs::is_regular_file(game_ / "client/mods/empty.jar"));
    // Verified afterwards: nothing is missing or wrong.
    EXPECT_EQ(rest::check_client_updates(alpha_, settings_, false, pool_), std::vector<catalogue::FileRequest>{});
    EXPECT_EQ(temporary_files(game_), std::vector<std::string>{});
    ASSERT_FALSE(events.empty());
    // The total is the sum of the file sizes: 1000, 77, 0 for the empty file, and 10 for the five
    // Cyrillic letters at two bytes each in UTF-8.
    EXPECT_EQ(events.back(), packet::final_progress_payload(1000 + 77 + 10));
}

TEST_F(Download, MisbehavingServerLeavesNoPartialFile) {
    for (const auto fault : {server::Fault::CloseMidFile, server::Fault::Stall,
                             server::Fault::NegativeChunk, server::Fault::HugeChunk}) {
        SCOPED_TRACE(static_cast<int>(fault));
        // The game folder is shared by all rounds of the loop. Without this, files left by one
        // fault could change which files the next round requests.
        fs::remove_all(game_);
        auto server = start({.chunk_size = 100, .fault = fault});
        // A copy, so the short timeout applies to the transfer and not to sign-in.
        auto stream = server.stream();
        stream.timeout_ms = 300;  // the stalled server is given up quickly
        std::vector<Json> events;
        EXPECT_FALSE(download_all(server, stream, events));
        // The first file with contents broke off after its first chunk: neither it nor a
        // temporary file is there.
        EXPECT_FALSE(fs::exists(game_ / "client/client.jar"));
        // The failed download may not have created the folder at all, and listing a missing folder
        // would throw.
        if (fs::exists(game_)) {
            EXPECT_EQ(temporary_files(game_), std::vector<std::string>{});
        }
        ASSERT_FALSE(events.empty());
        // One chunk of 100 bytes arrived before the fault, and progress must not claim more than
        // that.
        EXPECT_EQ(events.back()["progress"], 100);
    }
}

TEST_F(Download, ServesOnlyTheFilesOfTheBuild) {
    auto server = start({});
    auto profile = packet::try_authorize(server.stream(), "player", "pw");
    ASSERT_TRUE(profile);
    auto connection = stream::connect(server.stream(), 6);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(stream::write_string(connection->writer, "alpha", 255));
    ASSERT_TRUE(stream::write_string(connection->writer, profile->token, 255));
    ASSERT_EQ(stream::read_bool(connection->reader).value_or(false), true);
    // Sends one request by hand: a byte 1, the length as a big-endian int32, then, unless the name
    // is empty, the length again as a VarInt and the bytes. For the 20 characters of
    // "../output/alpha/nope" both lengths are 20.
    const auto request = [&](const std::string& name) {
        EXPECT_TRUE(stream::write_byte(connection->writer, 1));
        EXPECT_TRUE(stream::write_int32_be(connection->writer, static_cast<std::int32_t>(name.size())));
        if (!name.empty()) {
            EXPECT_TRUE(stream::write_varint(connection->writer, static_cast<std::uint32_t>(name.size())));
            EXPECT_TRUE(stream::write_all(connection->writer, std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size())));
        }
    };
    // Among these are a real file of another build, paths that climb out of alpha, a folder, a
    // missing file, an absolute path and a backslash spelling. All go over one connection, so each
    // refusal must leave it usable for the next request.
    for (const std::string refused : {"", "../output/beta/secret.txt", "../output/alpha/../beta/secret.txt",
                                      "../output/alpha/../../users.json", "../output/alpha/client", "../output/alpha/nope",
                                      "/etc/passwd", "../output/alpha\\readme.txt"}) {
        SCOPED_TRACE(refused);
        request(refused);
        auto answer = packet::read_file_answer(connection->reader);
        ASSERT_TRUE(answer) << answer.error().message;
        EXPECT_EQ(*answer, packet::FileAnswer::Skipped);
    }
    request("../output/alpha/readme.txt");
    ASSERT_EQ(packet::read_file_answer(connection->reader).value_or(packet::FileAnswer::Skipped), packet::FileAnswer::Contents);
    auto chunk = packet::read_chunk(connection->reader);
    // Two levels are checked: the outer value says that the read worked, the inner one that a
    // chunk came. At the end of the file the outer is still set and the inner is empty.
    ASSERT_TRUE(chunk && *chunk);
    EXPECT_EQ(std::string((*chunk)->begin(), (*chunk)->end()), "текст");
    auto end = packet::read_chunk(connection->reader);
    ASSERT_TRUE(end);
    EXPECT_FALSE(*end);
}

TEST_F(Download, UnknownBuildOrTokenIsRefused) {
    auto server = start({});
    auto profile = packet::try_authorize(server.stream(), "player", "pw");
    ASSERT_TRUE(profile);
    // Each pair has one valid half, so neither a known build nor a live token is enough alone.
    for (const auto& [id, token] : {std::pair<std::string, std::string>{"gamma", profile->token}, {"alpha", "not-a-token"}}) {
        SCOPED_TRACE(id);
        auto connection = stream::connect(server.stream(), 6);
        ASSERT_TRUE(connection);
        ASSERT_TRUE(stream::write_string(connection->writer, id, 255));
        ASSERT_TRUE(stream::write_string(connection->writer, token, 255));
        // A failed read counts as true and fails the test, so the server has to send an explicit
        // refusal and not merely close.
        EXPECT_EQ(stream::read_bool(connection->reader).value_or(true), false);
    }
}

}  // namespace
