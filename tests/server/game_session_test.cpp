/*
 * Checks which tokens a running reference server accepts when a client asks for a game session.
 * Each test starts its own server over the fixture's single user and signs in first, since the
 * access token comes from that reply.
 */
#include <gtest/gtest.h>

#include "packet/impl/auth.hpp"
#include "packet/impl/launcher.hpp"
#include "server/server_data.hpp"
#include "support/reference_server.hpp"

using namespace quill;

namespace {

class ServerGameSession : public ::testing::Test {
protected:
    ServerGameSession() { data_.add_user("player", "secret", true); }

    test::ReferenceServer start() {
        return test::ReferenceServer([&](server::ServerSetup& setup) { setup.data_dir = data_.data(); });
    }

    test::ServerData data_;
};

TEST_F(ServerGameSession, EachRequestWithALiveAccessTokenGetsAFreshSession) {
    auto server = start();
    auto profile = packet::try_authorize(server.stream(), "player", "secret");
    ASSERT_TRUE(profile) << profile.error().message;

    auto first = packet::create_game_session(server.stream(), profile->token);
    auto second = packet::create_game_session(server.stream(), profile->token);
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(first->size(), 32u);
    EXPECT_EQ(second->size(), 32u);
    // The same token is used for both requests, so a session that was stored and handed out again
    // would fail here.
    EXPECT_NE(*first, *second);
}

TEST_F(ServerGameSession, AnythingButALiveAccessTokenIsRefused) {
    auto server = start();
    auto profile = packet::try_authorize(server.stream(), "player", "secret");
    ASSERT_TRUE(profile) << profile.error().message;
    // A second sign-in of the same user, logged out at once, gives a token that was live and no
    // longer is, while the first stays signed in.
    auto other = packet::try_authorize(server.stream(), "player", "secret");
    ASSERT_TRUE(other) << other.error().message;
    ASSERT_TRUE(packet::logout(server.stream(), other->token));

    struct Case {
        std::string name;
        std::string token;
    };
    const std::vector<Case> cases{
        {"unknown", std::string(64, '0')},
        {"empty", ""},
        {"the longest field", std::string(255, 'a')},
        {"a refresh token", profile->refresh},
        {"logged out", other->token},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = packet::create_game_session(server.stream(), c.token);
        // Must stop here if a session was granted, because error() may only be read on a failed
        // result.
        ASSERT_FALSE(session);
        EXPECT_EQ(session.error().message, packet::kSessionRefused);
    }
    // The refusals cost the live token nothing.
    EXPECT_TRUE(packet::create_game_session(server.stream(), profile->token));
}

}  // namespace
