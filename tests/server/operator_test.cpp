// The operator's commands against a database of their own, as a shell would run them (the
// password on standard input).

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "operator/operator_commands.hpp"
#include "support/reference_server.hpp"

using namespace quill;

namespace {

struct CommandRun {
    int code;
    std::string out;
};

class OperatorCommands : public ::testing::Test {
protected:
    CommandRun command(std::vector<std::string> arguments, const std::string& input = "") {
        arguments.insert(arguments.end(), {"--no-config", "--database", "sqlite:" + database_.file().string(), "--password-iterations", "1000"});
        std::istringstream in(input);
        auto* previous = std::cin.rdbuf(in.rdbuf());
        ::testing::internal::CaptureStdout();
        const int code = server::run_operator_command(arguments, server::Settings{}, database_.file().parent_path());
        const auto out = ::testing::internal::GetCapturedStdout();
        std::cin.rdbuf(previous);
        return {code, out};
    }

    test::TemporaryDatabase database_;
};

TEST_F(OperatorCommands, ManagePlayersEndToEnd) {
    EXPECT_EQ(command({"players", "add", "--lib-access", "yes", "alice"}, "first\n").code, 0);
    EXPECT_EQ(command({"players", "add", "alice"}, "again\n").code, 1);  // exists
    EXPECT_EQ(command({"players", "add", "bob"}, "").code, 2);          // no password
    EXPECT_EQ(command({"players", "add", "bob"}, "\n").code, 1);        // an empty one
    EXPECT_EQ(command({"add-user", "bob"}, "bobs\r\n").code, 0);

    auto storage = database_.open();
    const auto deadline = server::storage::Clock::now() + std::chrono::seconds(10);
    auto alice = storage->find_player("alice", deadline).value();
    ASSERT_TRUE(alice);
    EXPECT_TRUE(alice->lib_access);
    EXPECT_TRUE(server::password_matches(std::span(reinterpret_cast<const std::uint8_t*>("first"), 5), alice->password));
    auto bob = storage->find_player("bob", deadline).value();
    ASSERT_TRUE(bob);  // the line's carriage return is not part of the password
    EXPECT_TRUE(server::password_matches(std::span(reinterpret_cast<const std::uint8_t*>("bobs"), 4), bob->password));

    EXPECT_EQ(command({"players", "passwd", "alice"}, "second\n").code, 0);
    EXPECT_EQ(command({"players", "access", "alice", "no"}).code, 0);
    alice = storage->find_player("alice", deadline).value();
    EXPECT_FALSE(alice->lib_access);
    EXPECT_TRUE(server::password_matches(std::span(reinterpret_cast<const std::uint8_t*>("second"), 6), alice->password));

    const auto shown = command({"players", "show", "alice"});
    EXPECT_EQ(shown.code, 0);
    EXPECT_TRUE(shown.out.starts_with("alice\t")) << shown.out;
    EXPECT_EQ(command({"players", "show", "carol"}).code, 1);
    const auto page = command({"players", "list", "--limit", "1"});
    EXPECT_EQ(page.out.substr(0, 6), "alice\t");
    EXPECT_EQ(command({"players", "list", "--after", "alice"}).out.substr(0, 4), "bob\t");

    ASSERT_TRUE(storage->add_sign_in({"a1", "r1", "alice", 0, 4'000'000'000, 4'000'000'000}, deadline));
    ASSERT_TRUE(storage->add_sign_in({"a2", "r2", "alice", 0, 4'000'000'000, 4'000'000'000}, deadline));
    EXPECT_EQ(command({"players", "sign-out", "alice"}).out, "ended 2 sign-ins of alice\n");
    EXPECT_FALSE(storage->access_login("a1", 1, deadline).value());
    EXPECT_EQ(command({"players", "remove", "bob"}).code, 0);
    EXPECT_EQ(command({"players", "remove", "bob"}).code, 1);
    EXPECT_EQ(command({"database", "migrate"}).code, 0);
    EXPECT_EQ(command({"players", "fly"}).code, 2);
}

}  // namespace
