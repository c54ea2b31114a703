// A link to a folder elsewhere, planted inside a game folder by any program of the user: deleting,
// moving and checking the game folder must leave that folder alone. On Windows this is a junction
// (under Wine: a Unix link, which Wine shows as a reparse point with the folder bit).

#include <gtest/gtest.h>

#include <functional>

#include "platform/folder_entries.hpp"
#include "rest/delete_tree.hpp"
#include "rest/move_tree.hpp"
#include "rest/temp_tree.hpp"
#include "rest/verify_build.hpp"
#include "support/md5_of.hpp"

using namespace quill;
using quill::test::TempTree;
namespace fs = std::filesystem;

namespace {

TEST(FolderLinks, AreNeverFollowedOutOfTheGameFolder) {
    struct Case {
        std::string name;
        std::function<void(const fs::path& game, const fs::path& root, rest::ParallelPool& pool)> act;
        // What of the game folder's own should be where afterwards (nothing: gone).
        std::optional<fs::path> own_after;
        // Where the link should be afterwards (nothing: gone with the game folder, or, where the
        // system cannot remove a link without following it (Wine), left in place).
        std::optional<fs::path> link_after;
    };
    const std::vector<Case> cases{
        {"delete", [](const fs::path& game, const fs::path&, rest::ParallelPool&) { (void)rest::recursive_delete(game); }, std::nullopt,
         std::nullopt},
        // Here the link moves as a link; on Windows it stays where it is, with its folder.
        {"move", [](const fs::path& game, const fs::path& root, rest::ParallelPool& pool) { EXPECT_TRUE(rest::move_from_to(game, root / "moved", pool)); },
         fs::path("moved/a/own"), fs::path(test::kLinksAndPipes ? "moved/a/link" : "game/a/link")},
        {"check",
         [](const fs::path& game, const fs::path&, rest::ParallelPool& pool) {
             // A catalogue naming the outside file through the link: needed, never read as the
             // build's (had it been read, its digest would have matched).
             const std::string secret = "secret";
             catalogue::Output output;
             output.id = "b1";
             output.files = {catalogue::FileMeta{"../output/b1/a/link/keep", static_cast<std::int32_t>(secret.size()),
                                                 test::md5_of(secret), "keep"}};
             config::Settings settings;
             settings.game_dir = game.string();
             EXPECT_EQ(rest::check_client_updates(output, settings, false, pool).size(), 1u);
         },
         fs::path("game/a/own"), fs::path("game/a/link")},
    };
    rest::ParallelPool pool(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree(fs::temp_directory_path(), "folder-link-" + c.name);
        const fs::path game = tree.root() / "game";
        tree.write("game/a/own", "own");
        const fs::path keep = tree.write("outside/keep", "secret");
        if (!test::plant_folder_link(tree.root() / "outside", game / "a/link")) GTEST_SKIP() << "no folder link can be made here";
        ASSERT_EQ(platform::entry_kind(game / "a/link"), platform::EntryKind::Link);

        c.act(game, tree.root(), pool);

        EXPECT_EQ(test::read_text(keep), "secret");
        EXPECT_EQ(platform::entry_kind(tree.root() / "outside"), platform::EntryKind::Folder);
        if (c.own_after) {
            EXPECT_EQ(test::read_text(tree.root() / *c.own_after), "own");
        } else {
            EXPECT_EQ(platform::entry_kind(game / "a/own"), platform::EntryKind::Missing);
        }
        if (c.link_after) {
            EXPECT_EQ(platform::entry_kind(tree.root() / *c.link_after), platform::EntryKind::Link);
        } else {
            const auto left = platform::entry_kind(game / "a/link");
            EXPECT_TRUE(left == platform::EntryKind::Missing || left == platform::EntryKind::Link);
        }
    }
}

#ifndef _WIN32
TEST(FolderLinks, ALinkThatStaysInsideIsReadThrough) {
    TempTree tree(fs::temp_directory_path(), "folder-link-inside");
    const fs::path game = tree.root() / "game";
    const std::string text = "inside";
    tree.write("game/real/f", text);
    ASSERT_TRUE(test::plant_folder_link(game / "real", game / "alias"));
    catalogue::Output output;
    output.id = "b1";
    output.files = {catalogue::FileMeta{"../output/b1/alias/f", static_cast<std::int32_t>(text.size()),
                                     test::md5_of(text), "f"}};
    config::Settings settings;
    settings.game_dir = game.string();
    rest::ParallelPool pool(2);
    EXPECT_TRUE(rest::check_client_updates(output, settings, false, pool).empty());
}
#endif

}  // namespace
