#include <gtest/gtest.h>

#include "accounts/players.hpp"
#include "accounts/sign_in_limit.hpp"
#include "accounts/users_file.hpp"
#include "packet/impl/auth.hpp"
#include "packet/impl/output.hpp"
#include "platform/files.hpp"
#include "server/server_data.hpp"
#include "stream/codec.hpp"
#include "support/proxy_relay.hpp"
#include "support/reference_server.hpp"

using namespace quill;
using namespace std::chrono_literals;

namespace {

constexpr const char* kWrongLoginOrPassword = "Неверный логин или пароль";
constexpr const char* kTooManyAttempts = "Превышено кол-во попыток авторизации. Попробуйте позже.";
constexpr const char* kRefreshRefused = "Требуется авторизация, возможно ваш IP-адрес был изменен";

std::vector<catalogue::Output> outputs(const stream::Stream& stream, const std::string& token) {
    auto fetched = packet::fetch_outputs(stream, token);
    EXPECT_TRUE(fetched) << fetched.error().message;
    return fetched.value_or(std::vector<catalogue::Output>{});
}

server::storage::Deadline soon() { return server::storage::Clock::now() + 10s; }

class SignIn : public ::testing::Test {
protected:
    SignIn() {
        player_ = data_.add_user("player", "correct horse", true);
        data_.add_user("guest", "guest-pass", false);
    }

    // A server on the test's data; with `database`, on that database instead of one of its own.
    test::ReferenceServer start(std::size_t limit = 5, std::shared_ptr<server::storage::Storage> database = nullptr,
                                std::vector<std::string> proxy_from = {}) {
        return test::ReferenceServer([&](server::ServerSetup& setup) {
            setup.data_dir = data_.data();
            setup.exchange.sign_in_limit.limit = limit;
            setup.exchange.sign_in_limit.delay_unit = 10ms;  // the delay's length is not under test here
            setup.storage = database;
            setup.proxy_from = proxy_from;
        });
    }

    test::ServerData data_;
    server::storage::Player player_;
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

// Behind a balancer every connection comes from it: the limit counts the player's address from the
// PROXY protocol header, and repeated failures of one login from many addresses slow its checks
// down but never turn its right password away.
TEST_F(SignIn, BehindABalancerTheLimitIsThePlayersAndALoginIsNeverLockedOut) {
    auto server = start(2, nullptr, {"127.0.0.1"});
    test::ProxyRelay balancer(server.port());
    auto through_balancer = server.stream();
    through_balancer.port = balancer.port();

    balancer.set_client("198.51.100.1");
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(packet::try_authorize(through_balancer, "player", "wrong"));
    auto locked = packet::try_authorize(through_balancer, "player", "correct horse");
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().message, kTooManyAttempts);

    // Other players' addresses are not affected, however many failures the login has.
    for (int address = 2; address <= 4; ++address) {
        balancer.set_client("198.51.100." + std::to_string(address));
        auto wrong = packet::try_authorize(through_balancer, "player", "wrong");
        ASSERT_FALSE(wrong);
        EXPECT_EQ(wrong.error().message, kWrongLoginOrPassword);
    }
    balancer.set_client("198.51.100.9");
    auto profile = packet::try_authorize(through_balancer, "player", "correct horse");
    ASSERT_TRUE(profile) << profile.error().message;
    // The failures of the login from every address were counted in the database.
    auto attempt = server.storage().begin_attempt("203.0.113.1", "player", 0, -1, 100, soon());
    ASSERT_TRUE(attempt);
    EXPECT_EQ(attempt->login_failures, 5);
    // A connection from the balancer's address without a header is not served.
    auto direct_from_balancer = packet::server_is_alive(server.stream());
    EXPECT_FALSE(direct_from_balancer);
}

TEST(LoginDelay, GrowsWithFailuresAndStaysWithinTheLaunchersPatience) {
    const server::SignInLimit limit{};
    const std::vector<std::pair<std::int64_t, std::chrono::milliseconds>> cases{
        {0, 0ms}, {1, limit.delay_unit}, {2, limit.delay_unit * 2}, {3, limit.delay_unit * 4}, {1000, limit.max_delay}};
    for (const auto& [failures, delay] : cases) EXPECT_EQ(server::login_delay(limit, failures), delay) << failures;
    // The launcher waits 10 s for each answer; the hash comes on top of the delay.
    EXPECT_LE(limit.max_delay, 5s);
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
    EXPECT_EQ(outputs(server.stream(), profile->token).size(), 1u);

    EXPECT_TRUE(packet::logout(server.stream(), profile->token));
    EXPECT_TRUE(outputs(server.stream(), profile->token).empty());
    auto twice = packet::logout(server.stream(), profile->token);
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().message, "fail logout");
    EXPECT_FALSE(packet::logout(server.stream(), profile->refresh));  // not an access token
    // Signing out ends the whole sign-in: its refresh token no longer brings it back.
    auto resumed = packet::try_refresh(server.stream(), profile->refresh);
    ASSERT_FALSE(resumed);
    EXPECT_EQ(resumed.error().message, kRefreshRefused);
    // Another sign-in is untouched.
    EXPECT_EQ(outputs(server.stream(), other->token).size(), 1u);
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

// Two servers on one database are two instances: a sign-in on one is refreshed on the other, a
// logout on one ends the token on both, and a restart keeps every sign-in.
TEST_F(SignIn, InstancesOnOneDatabaseShareEverySignIn) {
    test::TemporaryDatabase database;
    auto shared = database.open();
    ASSERT_TRUE(server::import_users(*shared, server::users_file(data_.data()), soon()));
    std::string kept;
    {
        auto one = start(5, shared);
        auto two = start(5, shared);
        auto profile = packet::try_authorize(one.stream(), "player", "correct horse");
        ASSERT_TRUE(profile) << profile.error().message;
        auto refreshed = packet::try_refresh(two.stream(), profile->refresh);
        ASSERT_TRUE(refreshed) << refreshed.error().message;
        EXPECT_FALSE(packet::try_refresh(one.stream(), profile->refresh));
        EXPECT_TRUE(packet::logout(two.stream(), refreshed->token));
        EXPECT_TRUE(outputs(one.stream(), refreshed->token).empty());
        EXPECT_FALSE(packet::logout(one.stream(), refreshed->token));
        auto again = packet::try_authorize(two.stream(), "player", "correct horse");
        ASSERT_TRUE(again);
        kept = again->refresh;
    }
    auto restarted = start(5, database.open());
    auto resumed = packet::try_refresh(restarted.stream(), kept);
    ASSERT_TRUE(resumed) << resumed.error().message;
    EXPECT_EQ(resumed->username, "player");
    // What is stored of a token is its digest only.
    auto bytes = platform::read_whole_file(database.file());
    ASSERT_TRUE(bytes);
    const std::string text(bytes->begin(), bytes->end());
    EXPECT_EQ(text.find(resumed->refresh), std::string::npos);
    EXPECT_EQ(text.find(resumed->token), std::string::npos);
}

// Players changed while the server runs take effect at once; a player whose hash is cheaper than
// the server's count is hashed anew with the password that matched.
TEST_F(SignIn, PlayerChangesTakeEffectAtOnceAndWeakHashesAreRaised) {
    auto server = test::ReferenceServer([&](server::ServerSetup& setup) {
        setup.data_dir = data_.data();
        setup.exchange.password_iterations = 1500;
    });
    auto& storage = server.storage();
    auto newcomer = server::new_player("newcomer", "first", false, 1000);
    ASSERT_TRUE(newcomer);
    ASSERT_TRUE(storage.add_player(*newcomer, soon()).value_or(false));
    auto profile = packet::try_authorize(server.stream(), "newcomer", "first");
    ASSERT_TRUE(profile) << profile.error().message;
    EXPECT_EQ(profile->uuid, stream::uuid_to_string(newcomer->uuid));
    EXPECT_FALSE(profile->lib_access);
    EXPECT_EQ(storage.find_player("newcomer", soon()).value()->password.iterations, 1500u);
    EXPECT_TRUE(packet::try_authorize(server.stream(), "newcomer", "first"));  // the raised hash matches

    auto second = server::hash_new_password("second", 1000);
    ASSERT_TRUE(second);
    ASSERT_TRUE(storage.set_password("newcomer", *second, soon()).value_or(false));
    ASSERT_TRUE(storage.set_lib_access("newcomer", true, soon()).value_or(false));
    EXPECT_FALSE(packet::try_authorize(server.stream(), "newcomer", "first"));
    auto again = packet::try_authorize(server.stream(), "newcomer", "second");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->lib_access);
    // Removing a player ends their sign-ins everywhere.
    ASSERT_TRUE(storage.remove_player("newcomer", soon()).value_or(false));
    EXPECT_TRUE(outputs(server.stream(), again->token).empty());
    EXPECT_FALSE(packet::try_refresh(server.stream(), again->refresh));
}

TEST(NewPlayer, RefusesWhatCannotSignInAndNeverStoresThePassword) {
    const std::vector<std::pair<std::string, std::string>> refused{
        {"", "password"},
        {"line\nbreak", "password"},
        {std::string(256, 'a'), "password"},
        {"someone", ""},
        {"someone", std::string(246, 'p')},  // more than the launcher can encrypt
    };
    for (const auto& [login, password] : refused) EXPECT_FALSE(server::new_player(login, password, true, 1000)) << login;
    test::ServerData data;
    data.add_user("someone", "hunter2-secret", true);
    data.add_user("other", "hunter2-secret", true);
    auto bytes = platform::read_whole_file(server::users_file(data.data()));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()).find("hunter2-secret"), std::string::npos);
    auto players = server::read_users_file(server::users_file(data.data()));
    ASSERT_TRUE(players);
    ASSERT_EQ(players->size(), 2u);
    EXPECT_TRUE(server::password_matches(std::span(reinterpret_cast<const std::uint8_t*>("hunter2-secret"), 14),
                                         players->front().password));
    // Two players of the same password get different salts.
    EXPECT_NE(players->at(0).password.salt, players->at(1).password.salt);
    EXPECT_NE(players->at(0).password.hash, players->at(1).password.hash);
}

}  // namespace
