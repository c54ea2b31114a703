// Starting programs for the player on Windows: the parent each way gives, and a start under the
// desktop shell (a stand-in of the test's own under Wine, which has neither elevation nor a shell
// window).
#include <gtest/gtest.h>

#include "platform/player_start.hpp"
#include "platform/windows/player_start.hpp"
#include "support/stand_in_shell.hpp"

using namespace quill;
using namespace quill::platform;

namespace {

TEST(WindowsPlayerStart, TheFactsGiveTheParent) {
    for (const bool shell_window : {false, true}) {
        auto direct = windows::player_parent({.elevated = false, .shell_window = shell_window});
        ASSERT_TRUE(direct) << direct.error().message;
        EXPECT_FALSE(direct->valid()) << "not elevated: started by the launcher itself";
    }
    auto refused = windows::player_parent({.elevated = true, .shell_window = false});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, kRefusedPlayerStart);
}

// Links and folders go the same way as the starter, without handles: the program is the shell's
// child.
TEST(WindowsPlayerStart, AProgramWithoutHandlesStartsAsTheShellsChild) {
    test::StandInShell shell;
    ASSERT_TRUE(shell.running());
    const test::ScopedEnv mode("QUILL_STARTER_DOUBLE", "sleep");
    const auto program = test::starter_double().wstring();
    auto started = windows::create_process(program, L"\"" + program + L"\"", {}, shell.process());
    ASSERT_TRUE(started) << started.error().message;
    EXPECT_EQ(test::parent_process_of(started->id), shell.id());
    EXPECT_EQ(::WaitForSingleObject(started->process.get(), 30000), WAIT_OBJECT_0);
}

}  // namespace
