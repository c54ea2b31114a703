// The way a program is started for the player, on both systems: with the player's rights or not
// at all, never with the launcher's administrator token.
#include <gtest/gtest.h>

#include "platform/player_start.hpp"

using namespace quill::platform;

namespace {

TEST(PlayerStart, TheFactsDecideTheWay) {
    struct Case {
        PlayerStartFacts facts;
        PlayerStartWay way;
    };
    const Case cases[] = {
        {{.elevated = false, .shell_window = false}, PlayerStartWay::Directly},
        {{.elevated = false, .shell_window = true}, PlayerStartWay::Directly},
        {{.elevated = true, .shell_window = true}, PlayerStartWay::UnderTheShell},
        {{.elevated = true, .shell_window = false}, PlayerStartWay::Refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(player_start_way(c.facts), c.way) << "elevated " << c.facts.elevated << ", shell window " << c.facts.shell_window;
    }
}

}  // namespace
