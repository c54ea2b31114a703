/*
 * Feeds four commands raw JSON whose password or token has the wrong type, and compares the whole
 * error text, so an echoed value would fail the test.
 */
#include <gtest/gtest.h>

#include <future>

#include "commands/dispatch_call.hpp"
#include "commands/dispatcher.hpp"

using namespace quill;
using namespace quill::commands;
using quill::test::call;

namespace {

// A secret of the wrong type is refused before any connection, without its value in the text.
TEST(SignInCommands, SecretArgumentsNeverShown) {
    Dispatcher dispatcher({});
    struct Case {
        std::string_view command;
        std::string_view args;
        std::string_view expected;
    };
    // The message names the argument, the command and the kind of JSON found: 918273645 is an
    // integer, 918273645.5 a floating point, an array a sequence. In the first case the username
    // is a proper string, so the password is what fails.
    const std::vector<Case> cases{
        {"try_authorize", R"({"username":"alice","password":918273645})",
         "invalid args `password` for command `try_authorize`: expected a string, found integer"},
        {"try_refresh", R"({"token":["918273645"]})",
         "invalid args `token` for command `try_refresh`: expected a string, found sequence"},
        {"try_logout", R"({"token":918273645.5})",
         "invalid args `token` for command `try_logout`: expected a string, found floating point"},
        {"get_outputs", R"({"token":true})", "invalid args `token` for command `get_outputs`: expected a string, found boolean"},
    };
    for (const auto& c : cases) {
        const auto reply = call(dispatcher, c.command, c.args);
        ASSERT_FALSE(reply) << c.command;
        EXPECT_EQ(reply.error().message, c.expected);
    }
}

}  // namespace
