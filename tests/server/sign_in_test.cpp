#include <gtest/gtest.h>

#include <sys/stat.h>

#include "packet/impl/auth.hpp"
#include "packet/impl/output.hpp"
#include "platform/files.hpp"
#include "server/server_data.hpp"
#include "sign_in_limit.hpp"
#include "stream/codec.hpp"
#include "support/reference_server.hpp"

using namespace quill;

namespace {

constexpr const char* kWrongLoginOrPassword = "Неверный логин или пароль";
constexpr const char* kTooManyAttempts = "Превышено кол-во попыток авторизации. Попробуйте позже.";
constexpr const char* kRefreshRefused = "Требуется авторизация, возможно ваш IP-адрес был изменен";

std::vector<catalogue::Output> outputs(const test::ReferenceServer& server, const std::string& token) {
    auto fetched = packet::fetch_outputs(server.stream(), token);
    EXPECT_TRUE(fetched) << fetched.error().message;
    return fetched.value_or(std::vector<catalogue::Output>{});
}

class SignIn : public ::testing::Test {
protected:
    SignIn() {
        player_ = data_.add_user("player", "correct horse", true);
        data_.add_user("guest", "guest-pass", false);
    }

    test::ReferenceServer start(std::size_t limit = 5, bool keep_state = false) {
        return test::ReferenceServer([&](server::ServerSetup& setup) {
            setup.data_dir = data_.data();
            setup.sign_in_limit.limit = limit;
            if (keep_state) setup.state_dir = data_.state();
        });
    }

    test::ServerData data_;
    server::User player_;
};

TEST_F(SignIn, AnswersTheProfileOnlyForTheRightPassword) {
    auto server = start();
    struct Case {
        std::string login;
        std::string password;
        std::optional<bool> lib_access;  // none: refused
    };
    const std::vector<Case> cases{
        {"player", "correct horse", true},
        {"guest", "guest-pass", false},
        {"player", "correct horsE", std::nullopt},
        {"Player", "correct horse", std::nullopt},  // logins match exactly
        {"nobody", "correct horse", std::nullopt},
        {"", "", std::nullopt},  // zero-length login and password are read as such
    };
    for (const auto& c : cases) {
        auto profile = packet::try_authorize(server.stream(), c.login, c.password);
        if (!c.lib_access) {
            ASSERT_FALSE(profile) << c.login;
            EXPECT_EQ(profile.error().message, kWrongLoginOrPassword);
            continue;
        }
        ASSERT_TRUE(profile) << c.login << ": " << profile.error().message;
        EXPECT_EQ(profile->username, c.login);
        EXPECT_EQ(profile->lib_access, *c.lib_access);
        EXPECT_EQ(profile->token.size(), 64u);
        EXPECT_EQ(profile->refresh.size(), 64u);
        EXPECT_NE(profile->token, profile->refresh);
    }
    auto profile = packet::try_authorize(server.stream(), "player", "correct horse");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->uuid, stream::uuid_to_string(player_.uuid));
}

TEST_F(SignIn, TooManyFailuresRefuseAtTheFirstStatus) {
    auto server = start(2);
    // Successes do not count.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(packet::try_authorize(server.stream(), "player", "correct horse"));
    for (int i = 0; i < 2; ++i) {
        auto wrong = packet::try_authorize(server.stream(), "player", "wrong");
        ASSERT_FALSE(wrong);
        EXPECT_EQ(wrong.error().message, kWrongLoginOrPassword);
    }
    // Now even the right password is not asked for.
    auto refused = packet::try_authorize(server.stream(), "player", "correct horse");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, kTooManyAttempts);
}

TEST(FailedSignIns, RunningAttemptsCountAndFailuresAgeOut) {
    using namespace std::chrono_literals;
    server::FailedSignIns limits({.limit = 2, .window = 600s});
    const auto t0 = server::FailedSignIns::Clock::time_point{} + 1h;
    // Two attempts at once use up the address's tries until they end.
    ASSERT_TRUE(limits.begin("10.0.0.1", t0));
    ASSERT_TRUE(limits.begin("10.0.0.1", t0));
    EXPECT_FALSE(limits.begin("10.0.0.1", t0));
    EXPECT_TRUE(limits.begin("10.0.0.2", t0));  // another address is not affected
    limits.finish("10.0.0.2", false, t0);
    limits.finish("10.0.0.1", false, t0);  // a success frees its try
    ASSERT_TRUE(limits.begin("10.0.0.1", t0 + 1s));
    limits.finish("10.0.0.1", true, t0 + 1s);
    limits.finish("10.0.0.1", true, t0 + 2s);
    EXPECT_FALSE(limits.begin("10.0.0.1", t0 + 600s));
    // The first failure has aged out: one try again, not two.
    ASSERT_TRUE(limits.begin("10.0.0.1", t0 + 601s));
    EXPECT_FALSE(limits.begin("10.0.0.1", t0 + 601s));
}

TEST_F(SignIn, ARefreshTokenWorksOnce) {
    auto server = start();
    auto first = packet::try_authorize(server.stream(), "player", "correct horse");
    ASSERT_TRUE(first);
    auto second = packet::try_refresh(server.stream(), first->refresh);
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(second->username, "player");
    EXPECT_EQ(second->uuid, first->uuid);
    EXPECT_NE(second->refresh, first->refresh);
    EXPECT_NE(second->token, first->token);

    for (const auto& spent_or_wrong : {first->refresh, first->token, std::string("00")}) {
        auto again = packet::try_refresh(server.stream(), spent_or_wrong);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().message, kRefreshRefused);
    }
    EXPECT_TRUE(packet::try_refresh(server.stream(), second->refresh));
}

TEST_F(SignIn, LogoutEndsTheAccessTokenAndItsCatalogue) {
    data_.write_description("only", test::ServerData::description("only"));
    data_.write_build_file("only", "client/client.jar", "jar");
    auto server = start();
    auto profile = packet::try_authorize(server.stream(), "player", "correct horse");
    auto other = packet::try_authorize(server.stream(), "guest", "guest-pass");
    ASSERT_TRUE(profile && other);
    EXPECT_EQ(outputs(server, profile->token).size(), 1u);

    EXPECT_TRUE(packet::logout(server.stream(), profile->token));
    EXPECT_TRUE(outputs(server, profile->token).empty());
    auto twice = packet::logout(server.stream(), profile->token);
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().message, "fail logout");
    EXPECT_FALSE(packet::logout(server.stream(), profile->refresh));  // not an access token
    // Signing out ends the whole sign-in: its refresh token no longer brings it back.
    auto resumed = packet::try_refresh(server.stream(), profile->refresh);
    ASSERT_FALSE(resumed);
    EXPECT_EQ(resumed.error().message, kRefreshRefused);
    // Another sign-in is untouched.
    EXPECT_EQ(outputs(server, other->token).size(), 1u);
    EXPECT_TRUE(packet::try_refresh(server.stream(), other->refresh));
}

// Connections that take the first status and go silent never sent a password: they cost nobody a
// try, however many there are.
TEST_F(SignIn, SilentConnectionsCostNobodyATry) {
    auto server = start(2);
    std::vector<stream::Connection> silent;
    for (int i = 0; i < 8; ++i) {
        auto connection = stream::connect(server.stream(), 2);
        ASSERT_TRUE(connection);
        ASSERT_EQ(stream::read_bool(connection->reader).value_or(false), true);
        silent.push_back(std::move(*connection));
    }
    auto profile = packet::try_authorize(server.stream(), "player", "correct horse");
    EXPECT_TRUE(profile) << profile.error().message;
}

TEST_F(SignIn, RefreshTokensSurviveARestartOnlyWithAStateFolder) {
    std::string kept;
    std::string lost;
    {
        auto with_state = start(5, true);
        auto profile = packet::try_authorize(with_state.stream(), "player", "correct horse");
        ASSERT_TRUE(profile);
        kept = profile->refresh;
        auto plain = start();
        auto other = packet::try_authorize(plain.stream(), "player", "correct horse");
        ASSERT_TRUE(other);
        lost = other->refresh;
    }
    const auto file = data_.state() / "refresh_tokens.json";
    auto contents = platform::read_file(file);
    ASSERT_TRUE(contents);
    const std::string text(contents->bytes.begin(), contents->bytes.end());
    EXPECT_EQ(text.find(kept), std::string::npos) << "the token itself was stored";
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto restarted = start(5, true);
    EXPECT_FALSE(packet::try_refresh(restarted.stream(), lost));
    auto resumed = packet::try_refresh(restarted.stream(), kept);
    ASSERT_TRUE(resumed) << resumed.error().message;
    EXPECT_EQ(resumed->username, "player");
    // Spent, also for the next start.
    auto again = start(5, true);
    EXPECT_FALSE(packet::try_refresh(again.stream(), kept));
    EXPECT_TRUE(packet::try_refresh(again.stream(), resumed->refresh));
}

TEST_F(SignIn, AddUserTakesEffectWithoutARestartAndKeepsTheUuid) {
    auto server = start();
    const auto added = data_.add_user("newcomer", "first", false);
    auto profile = packet::try_authorize(server.stream(), "newcomer", "first");
    ASSERT_TRUE(profile) << profile.error().message;
    EXPECT_EQ(profile->uuid, stream::uuid_to_string(added.uuid));
    EXPECT_FALSE(profile->lib_access);

    // A new password and library access for an existing player: the old password stops working.
    auto changed = server::add_user(data_.data(), "newcomer", "second", true, 1000);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->created);
    EXPECT_FALSE(packet::try_authorize(server.stream(), "newcomer", "first"));
    auto again = packet::try_authorize(server.stream(), "newcomer", "second");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->uuid, profile->uuid);
    EXPECT_TRUE(again->lib_access);
    // Without --lib-access the access stays as it is.
    ASSERT_TRUE(server::add_user(data_.data(), "newcomer", "third", std::nullopt, 1000));
    EXPECT_TRUE(packet::try_authorize(server.stream(), "newcomer", "third")->lib_access);
}

TEST(AddUser, RefusesWhatCannotSignInAndNeverStoresThePassword) {
    test::ServerData data;
    const std::vector<std::pair<std::string, std::string>> refused{
        {"", "password"},
        {"line\nbreak", "password"},
        {std::string(256, 'a'), "password"},
        {"someone", ""},
        {"someone", std::string(246, 'p')},  // more than the launcher can encrypt
    };
    for (const auto& [login, password] : refused) {
        EXPECT_FALSE(server::add_user(data.data(), login, password, true, 1000)) << login;
    }
    data.add_user("someone", "hunter2-secret", true);
    auto contents = platform::read_file(server::users_file(data.data()));
    ASSERT_TRUE(contents);
    const std::string text(contents->bytes.begin(), contents->bytes.end());
    EXPECT_EQ(text.find("hunter2-secret"), std::string::npos);
    auto users = server::load_users(data.data());
    ASSERT_TRUE(users);
    ASSERT_EQ(users->size(), 1u);
    EXPECT_TRUE(server::password_matches(std::span(reinterpret_cast<const std::uint8_t*>("hunter2-secret"), 14),
                                         users->front().password));
    // Two users of the same password get different salts.
    data.add_user("other", "hunter2-secret", true);
    users = server::load_users(data.data());
    ASSERT_TRUE(users);
    EXPECT_NE(users->at(0).password.salt, users->at(1).password.salt);
    EXPECT_NE(users->at(0).password.hash, users->at(1).password.hash);
}

// An unknown login is checked against a decoy that costs what the file's hashes cost: a decoy of
// another iteration count would answer sooner or later and tell unknown logins from known ones.
TEST(DecoyHash, CostsWhatTheUsersHashesCost) {
    test::ServerData data;
    EXPECT_EQ(server::decoy_hash({}).iterations, server::kPasswordIterations);
    data.add_user("someone", "hunter2-secret", true);
    auto users = server::load_users(data.data());
    ASSERT_TRUE(users);
    const auto decoy = server::decoy_hash(*users);
    EXPECT_EQ(decoy.iterations, users->front().password.iterations);
    EXPECT_NE(decoy.iterations, server::kPasswordIterations);  // the fixture's users have fewer
    EXPECT_FALSE(server::password_matches(std::span(reinterpret_cast<const std::uint8_t*>("hunter2-secret"), 14), decoy));
}

}  // namespace
