// Start with the system on Wine's task scheduler. A program of its own: its ctest runs it with
// Wine's trace of the scheduler's interface (autostart_registration_test.sh), which shows what the
// registration hands the scheduler; Wine keeps no security descriptor to read back.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/autostart.hpp"

using namespace quill::platform;
namespace fs = std::filesystem;

namespace {

// The scheduler is Wine's own here: it keeps, finds and deletes the task by name, but it reads
// neither triggers nor actions back and never elevates, so what the task does at sign-in is
// checked only in its definition's text (WindowsAutostartTask).
TEST(WindowsAutostart, SignInTaskOfTheCurrentUser) {
    ASSERT_TRUE(disable_autostart());
    EXPECT_EQ(autostart_is_enabled(), false);
    const fs::path program(L"C:\\Program Files\\Quill & Co\\QuillstoneLauncher.exe");
    ASSERT_TRUE(enable_autostart(program));
    EXPECT_EQ(autostart_is_enabled(), true);
    ASSERT_TRUE(enable_autostart(program));  // switching on again replaces the task
    ASSERT_TRUE(disable_autostart());
    EXPECT_EQ(autostart_is_enabled(), false);
    EXPECT_TRUE(disable_autostart());  // switching off twice is no failure
}

}  // namespace
