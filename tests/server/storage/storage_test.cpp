// The storage table: every behaviour the server relies on, run against SQLite and against a real
// PostgreSQL (started once for the whole program by with_postgres.sh, which names its socket
// folder in QUILL_TEST_POSTGRES_HOST). Each test gets a database of its own.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "accounts/players.hpp"
#include "storage/postgres_connection.hpp"
#include "storage/schema.hpp"
#include "storage/sqlite_connection.hpp"
#include "storage/storage.hpp"
#include "support/reference_server.hpp"

using namespace quill;
using namespace quill::server::storage;
using namespace std::chrono_literals;

namespace {

Deadline soon() { return Clock::now() + 20s; }

const char* postgres_host() { return std::getenv("QUILL_TEST_POSTGRES_HOST"); }

std::string postgres_url(const std::string& database) {
    return "postgresql://postgres@/" + database + "?host=" + std::string(postgres_host());
}

// A fresh database of one kind, dropped with the object (the SQLite file with its folder).
class Database {
public:
    explicit Database(const std::string& kind) {
        if (kind == "sqlite") {
            sqlite_.emplace();
            name_ = SqliteFile{sqlite_->file()};
            return;
        }
        static std::atomic<int> counter{0};
        const std::string database = "storage_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        auto admin = open_postgres(PostgresTarget{postgres_url("postgres"), std::nullopt}, soon());
        if (!admin) throw std::runtime_error(admin.error().message);
        if (auto made = (*admin)->run("CREATE DATABASE " + database, {}, soon()); !made) throw std::runtime_error(made.error().message);
        name_ = PostgresUrl{postgres_url(database), std::nullopt};
    }
    const DatabaseName& name() const { return name_; }
    // A plain connection, for what no server does (a newer schema, a lock held open).
    std::unique_ptr<SqlConnection> raw() const {
        auto connection = std::get_if<SqliteFile>(&name_) != nullptr
                              ? open_sqlite(std::get<SqliteFile>(name_).path, soon())
                              : open_postgres(PostgresTarget{std::get<PostgresUrl>(name_).url, std::nullopt}, soon());
        if (!connection) throw std::runtime_error(connection.error().message);
        return std::move(*connection);
    }
    std::unique_ptr<Storage> open(std::size_t connections = 4) const {
        auto storage = Storage::open(name_, connections, soon());
        if (!storage) throw std::runtime_error(storage.error().message);
        return std::move(*storage);
    }

private:
    std::optional<test::TemporaryDatabase> sqlite_;
    DatabaseName name_;
};

class StorageTable : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql" && postgres_host() == nullptr) {
            GTEST_SKIP() << "no PostgreSQL: run through tests/support/with_postgres.sh";
        }
        database_.emplace(GetParam());
        storage_ = database_->open();
    }

    Player player(const std::string& login, bool lib_access = false) {
        auto made = server::new_player(login, "password of " + login, lib_access, 1000);
        EXPECT_TRUE(made);
        return *made;
    }

    SignIn sign_in(const std::string& login, const std::string& tag, std::int64_t now = 1000) {
        return SignIn{"access-" + tag, "refresh-" + tag, login, now, now + 100, now + 1000};
    }

    std::optional<Database> database_;
    std::unique_ptr<Storage> storage_;
};

TEST_P(StorageTable, SchemaIsMigratedOnceAndANewerOneRefused) {
    EXPECT_EQ(storage_->schema_version(soon()).value_or(-1), known_schema_version());
    ASSERT_TRUE(storage_->add_player(player("kept"), soon()));
    // Several servers starting together on one database: each waits for the lock, none fails, and
    // what was there stays.
    std::vector<std::thread> starts;
    std::atomic<int> opened{0};
    for (int i = 0; i < 4; ++i) {
        starts.emplace_back([&] {
            if (Storage::open(database_->name(), 1, soon())) ++opened;
        });
    }
    for (auto& start : starts) start.join();
    EXPECT_EQ(opened, 4);
    EXPECT_TRUE(storage_->find_player("kept", soon()).value().has_value());

    // A schema written by a newer server: this one refuses to run on it.
    auto raw = database_->raw();
    const SqlValue newer[] = {known_schema_version() + 1};
    ASSERT_TRUE(raw->run("UPDATE schema_version SET version = $1", newer, soon()));
    auto refused = Storage::open(database_->name(), 1, soon());
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("newer than this server knows"), std::string::npos) << refused.error().message;
}

TEST_P(StorageTable, PlayersAreAddedChangedListedAndRemoved) {
    const auto alice = player("alice", true);
    ASSERT_TRUE(storage_->add_player(alice, soon()).value_or(false));
    EXPECT_FALSE(storage_->add_player(player("alice"), soon()).value_or(true));  // taken: nothing changes
    auto found = storage_->find_player("alice", soon());
    ASSERT_TRUE(found && *found);
    EXPECT_EQ((*found)->uuid, alice.uuid);
    EXPECT_TRUE((*found)->lib_access);
    EXPECT_EQ((*found)->password.hash, alice.password.hash);
    EXPECT_EQ((*found)->password.salt, alice.password.salt);
    EXPECT_FALSE(storage_->find_player("Alice", soon()).value().has_value());  // exact, case included
    EXPECT_FALSE(storage_->find_player("alice' OR '1'='1", soon()).value().has_value());

    const auto stronger = server::hash_new_password("new", 2000);
    ASSERT_TRUE(stronger);
    EXPECT_TRUE(storage_->set_password("alice", *stronger, soon()).value_or(false));
    EXPECT_FALSE(storage_->set_password("nobody", *stronger, soon()).value_or(true));
    EXPECT_TRUE(storage_->set_lib_access("alice", false, soon()).value_or(false));
    found = storage_->find_player("alice", soon());
    EXPECT_EQ((*found)->password.iterations, 2000u);
    EXPECT_FALSE((*found)->lib_access);

    // Imported players replace what a login had, UUID included.
    std::vector<Player> batch{player("carol"), player("bob"), player("alice")};
    ASSERT_TRUE(storage_->put_players(batch, soon()));
    EXPECT_EQ(storage_->find_player("alice", soon()).value()->uuid, batch[2].uuid);
    auto first_page = storage_->list_players("", 2, soon());
    ASSERT_TRUE(first_page);
    ASSERT_EQ(first_page->size(), 2u);
    EXPECT_EQ(first_page->at(0).login, "alice");
    EXPECT_EQ(first_page->at(1).login, "bob");
    auto next_page = storage_->list_players("bob", 2, soon());
    ASSERT_TRUE(next_page);
    ASSERT_EQ(next_page->size(), 1u);
    EXPECT_EQ(next_page->at(0).login, "carol");

    ASSERT_TRUE(storage_->add_sign_in(sign_in("bob", "b"), soon()));
    EXPECT_TRUE(storage_->remove_player("bob", soon()).value_or(false));
    EXPECT_FALSE(storage_->remove_player("bob", soon()).value_or(true));
    EXPECT_FALSE(storage_->access_login("access-b", 1000, soon()).value().has_value());
}

TEST_P(StorageTable, SignInsLiveUntilTheyExpireOrEnd) {
    ASSERT_TRUE(storage_->add_player(player("alice"), soon()));
    ASSERT_TRUE(storage_->add_sign_in(sign_in("alice", "1"), soon()));
    ASSERT_TRUE(storage_->add_sign_in(sign_in("alice", "2"), soon()));
    ASSERT_TRUE(storage_->add_sign_in(sign_in("alice", "3"), soon()));
    EXPECT_EQ(storage_->access_login("access-1", 1099, soon()).value(), "alice");
    EXPECT_FALSE(storage_->access_login("access-1", 1100, soon()).value().has_value());  // expired
    EXPECT_FALSE(storage_->access_login("refresh-1", 1000, soon()).value().has_value());

    // A refresh token works once; an access token outlives its refresh token's use.
    EXPECT_EQ(storage_->redeem_refresh("refresh-1", 1000, soon()).value(), "alice");
    EXPECT_FALSE(storage_->redeem_refresh("refresh-1", 1000, soon()).value().has_value());
    EXPECT_EQ(storage_->access_login("access-1", 1000, soon()).value(), "alice");
    EXPECT_FALSE(storage_->redeem_refresh("refresh-2", 2000, soon()).value().has_value());  // expired

    // Logout ends the access token and the refresh token issued with it.
    EXPECT_TRUE(storage_->end_access("access-3", 1000, soon()).value_or(false));
    EXPECT_FALSE(storage_->end_access("access-3", 1000, soon()).value_or(true));
    EXPECT_FALSE(storage_->redeem_refresh("refresh-3", 1000, soon()).value().has_value());

    // Signing a player out everywhere; purging drops only what has wholly expired.
    ASSERT_TRUE(storage_->add_sign_in(sign_in("alice", "4", 5000), soon()));
    EXPECT_EQ(storage_->purge(2001, 0, soon()).value_or(-1), 2);  // 1 and 2; 4 is young
    EXPECT_EQ(storage_->access_login("access-4", 5000, soon()).value(), "alice");
    EXPECT_EQ(storage_->end_sign_ins("alice", soon()).value_or(-1), 1);
    EXPECT_FALSE(storage_->access_login("access-4", 5000, soon()).value().has_value());
}

// Launchers of one player racing to redeem one refresh token, on as many connections (as two
// instances would): exactly one gets it.
TEST_P(StorageTable, ARefreshTokenIsRedeemedOnceUnderARace) {
    ASSERT_TRUE(storage_->add_player(player("alice"), soon()));
    auto other_instance = database_->open(8);
    for (int round = 0; round < 5; ++round) {
        const std::string tag = "race" + std::to_string(round);
        ASSERT_TRUE(storage_->add_sign_in(sign_in("alice", tag), soon()));
        std::atomic<int> winners{0};
        std::atomic<int> failures{0};
        std::vector<std::thread> racers;
        for (int i = 0; i < 8; ++i) {
            racers.emplace_back([&, i] {
                auto& storage = i % 2 == 0 ? *storage_ : *other_instance;
                auto redeemed = storage.redeem_refresh("refresh-" + tag, 1000, soon());
                if (!redeemed) ++failures;
                if (redeemed && *redeemed) ++winners;
            });
        }
        for (auto& racer : racers) racer.join();
        EXPECT_EQ(failures, 0) << round;
        EXPECT_EQ(winners, 1) << round;
    }
}

TEST_P(StorageTable, FailedSignInsCountPerAddressAndPerLogin) {
    const std::int64_t limit = 3;
    const std::int64_t now = 1'000'000;
    // Running attempts count until they succeed; successes are forgotten.
    auto a = storage_->begin_attempt("10.0.0.1", "alice", now, now - 600'000, limit, soon());
    auto b = storage_->begin_attempt("10.0.0.1", "alice", now, now - 600'000, limit, soon());
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->refused);
    EXPECT_EQ(a->login_failures, 0);
    EXPECT_EQ(b->login_failures, 1);
    ASSERT_TRUE(storage_->end_attempt(a->id, true, soon()));
    ASSERT_TRUE(storage_->end_attempt(b->id, false, soon()));
    EXPECT_EQ(storage_->address_failures("10.0.0.1", now - 600'000, soon()).value_or(-1), 1);
    for (int i = 0; i < 2; ++i) ASSERT_FALSE(storage_->begin_attempt("10.0.0.1", "bob", now, now - 600'000, limit, soon())->refused);
    auto refused = storage_->begin_attempt("10.0.0.1", "alice", now, now - 600'000, limit, soon());
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->refused);
    // Another address still has its tries; the login's failures from every address add up.
    auto elsewhere = storage_->begin_attempt("10.0.0.2", "alice", now, now - 600'000, limit, soon());
    ASSERT_TRUE(elsewhere);
    EXPECT_FALSE(elsewhere->refused);
    EXPECT_EQ(elsewhere->login_failures, 1);
    // Failures older than the window no longer count, and are purged.
    EXPECT_FALSE(storage_->begin_attempt("10.0.0.1", "alice", now + 600'001, now + 1, limit, soon())->refused);
    EXPECT_EQ(storage_->purge(0, now + 1, soon()).value_or(-1), 4);
    EXPECT_EQ(storage_->address_failures("10.0.0.1", 0, soon()).value_or(-1), 1);
}

// A database that does not answer in time fails the call at its deadline (never hangs), and the
// next call, with the database free again, succeeds on the same storage.
TEST_P(StorageTable, AWaitPastItsDeadlineFailsAndTheStorageRecovers) {
    auto holder = database_->raw();
    // Another connection holds the lock that counting a failed sign-in of this address waits for.
    ASSERT_TRUE(holder->begin_serialised("failed sign-ins of 10.0.0.9", soon()));
    auto blocked = storage_->begin_attempt("10.0.0.9", "alice", 0, 0, 100, Clock::now() + 300ms);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind, ErrorKind::Unavailable) << blocked.error().message;
    ASSERT_TRUE(holder->run("ROLLBACK", {}, soon()));
    auto counted = storage_->begin_attempt("10.0.0.9", "alice", 0, 0, 100, soon());
    ASSERT_TRUE(counted) << counted.error().message;
    EXPECT_FALSE(counted->refused);
}

// The PostgreSQL rows run in the developer build only.
#ifdef QUILL_STORAGE_SQLITE_ONLY
const auto kDatabases = ::testing::Values(std::string("sqlite"));
#else
const auto kDatabases = ::testing::Values(std::string("sqlite"), std::string("postgresql"));
#endif
std::string database_name(const ::testing::TestParamInfo<std::string>& row) { return row.param; }
INSTANTIATE_TEST_SUITE_P(BothDatabases, StorageTable, kDatabases, database_name);

}  // namespace
