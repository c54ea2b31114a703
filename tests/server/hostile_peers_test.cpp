// The launcher's exchanges against the reference server's hostile modes: each one ends, with a
// bounded answer, and writes nothing it should not.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "packet/impl/auth.hpp"
#include "packet/impl/download.hpp"
#include "packet/impl/launcher.hpp"
#include "packet/impl/output.hpp"
#include "rest/verify_build.hpp"
#include "server/server_data.hpp"
#include "support/reference_server.hpp"

using namespace quill;
namespace fs = std::filesystem;

namespace {

class HostilePeers : public ::testing::Test {
protected:
    HostilePeers() {
        data_.add_user("player", "pw", false);
        data_.write_description("alpha", test::ServerData::description("alpha"));
        data_.write_build_file("alpha", "client/client.jar", std::string(1000, 'c'));
        data_.write_build_file("alpha", "readme.txt", "текст");
        game_ = data_.data().parent_path() / "game";
    }

    test::ReferenceServer start(server::Behaviour behaviour) {
        return test::ReferenceServer([&](server::ServerSetup& setup) {
            setup.data_dir = data_.data();
            setup.exchange.behaviour = behaviour;
        });
    }

    // The catalogue and a token from an honest server of the same data.
    void sign_in_honestly() {
        auto honest = start({});
        auto profile = packet::try_authorize(honest.stream(), "player", "pw");
        ASSERT_TRUE(profile);
        auto outputs = packet::fetch_outputs(honest.stream(), profile->token);
        ASSERT_TRUE(outputs && outputs->size() == 1);
        alpha_ = outputs->front();
        settings_.game_dir = game_.string();
    }

    // Downloads every file of alpha from `server`, signing in there first.
    bool download(const test::ReferenceServer& server, stream::Stream stream, std::string& errors) {
        auto profile = packet::try_authorize(server.stream(), "player", "pw");
        EXPECT_TRUE(profile);
        const auto files = rest::check_client_updates(alpha_, settings_, false, pool_);
        packet::PauseRegistry pauses;
        std::ostringstream lines;
        const bool answer = packet::client_update(stream, alpha_, settings_, profile ? profile->token : "", files, pauses,
                                                  [](const Json&) {}, lines);
        errors = lines.str();
        return answer;
    }

    test::ServerData data_;
    fs::path game_;
    catalogue::Output alpha_;
    config::Settings settings_;
    rest::ParallelPool pool_{2};
};

TEST_F(HostilePeers, ADownloadThatDidNotBringEveryFileAnswersFalse) {
    sign_in_honestly();
    struct Case {
        server::Fault fault;
        std::string error;
        std::vector<std::string> on_disk;  // what the download left in the game folder
    };
    const std::vector<Case> cases{
        // The first file skipped: the play flow must hear false, or it checks and downloads again for ever.
        {server::Fault::SkipFile, "the server did not send ../output/alpha/client/client.jar", {"readme.txt"}},
        // The first file overrun: nothing of it is written and the download ends there.
        {server::Fault::OverrunFile, "the server sent more than the 1000 bytes of ../output/alpha/client/client.jar", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        fs::remove_all(game_);
        auto server = start({.chunk_size = 4096, .fault = c.fault});
        std::string errors;
        EXPECT_FALSE(download(server, server.stream(), errors));
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        std::vector<std::string> found;
        if (fs::exists(game_)) {
            for (const auto& entry : fs::recursive_directory_iterator(game_)) {
                if (entry.is_regular_file()) found.push_back(fs::relative(entry.path(), game_).generic_string());
            }
        }
        EXPECT_EQ(found, c.on_disk);
    }
}

TEST_F(HostilePeers, APartFileLeftByAKilledDownloadGoesAtTheNextOne) {
    sign_in_honestly();
    const fs::path left = game_ / "client" / ".client.jar.0123456789ab.part";
    const fs::path kept = game_ / "client" / ".notes.part";  // not a name a download makes
    test::ServerData::write(left, "half");
    test::ServerData::write(kept, "mine");
    auto server = start({});
    std::string errors;
    EXPECT_TRUE(download(server, server.stream(), errors)) << errors;
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(HostilePeers, ATrickleIsCutOffByTheWholeExchangeDeadline) {
    sign_in_honestly();
    // A byte every 20 ms keeps every read inside its 250 ms, but no exchange may last long.
    auto server = start({.chunk_size = 1 << 20, .fault = server::Fault::Trickle, .trickle_interval = std::chrono::milliseconds(20)});
    auto stream = server.stream();
    stream.timeout_ms = 250;
    const std::string too_long = "The exchange took too long";

    auto signed_in = packet::try_authorize(stream, "player", "pw");
    ASSERT_FALSE(signed_in);
    EXPECT_EQ(signed_in.error().message, too_long);

    // Tokens live in the server that issued them: a patient client (no time-out at all) signs in at
    // the trickling one, so that each kind's own answer is what trickles.
    auto patient = server.stream();
    patient.timeout_ms = -1;
    auto token = packet::try_authorize(patient, "player", "pw");
    ASSERT_TRUE(token);

    auto outputs = packet::fetch_outputs(stream, token->token);
    ASSERT_FALSE(outputs);
    EXPECT_EQ(outputs.error().message, too_long);
    auto session = packet::create_game_session(stream, token->token);
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().message, too_long);

    // A download's deadline runs per chunk: a 1000-byte chunk at a byte per 20 ms is cut off.
    const auto files = rest::check_client_updates(alpha_, settings_, false, pool_);
    packet::PauseRegistry pauses;
    std::ostringstream lines;
    EXPECT_FALSE(packet::client_update(stream, alpha_, settings_, token->token, files, pauses, [](const Json&) {}, lines));
    EXPECT_NE(lines.str().find(too_long), std::string::npos) << lines.str();
}

TEST_F(HostilePeers, CatalogueBombsAndEndlessItemsEndWithABoundedAnswer) {
    struct Case {
        server::Fault fault;
        std::string error;  // empty: the answer decodes to the one build
    };
    const std::vector<Case> cases{
        // 200,000 distinct members more decode in well under the test's time-out (members a build
        // does not have are passed over).
        {server::Fault::CatalogueBomb, ""},
        {server::Fault::EndlessItems, "The catalogue announces 2147483647 builds, more than 10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto server = start({.fault = c.fault});
        auto profile = packet::try_authorize(server.stream(), "player", "pw");
        ASSERT_TRUE(profile);
        std::ostringstream errors;
        const auto outputs = packet::get_outputs(server.stream(), profile->token, errors);
        if (c.error.empty()) {
            ASSERT_EQ(outputs.size(), 1u) << errors.str();
            EXPECT_EQ(outputs.front().id, "alpha");
        } else {
            EXPECT_TRUE(outputs.empty());
            EXPECT_NE(errors.str().find("Catalogue not loaded: " + c.error), std::string::npos) << errors.str();
        }
    }
}

}  // namespace
