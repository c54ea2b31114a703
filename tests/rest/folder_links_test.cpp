// Links in a game folder, planted by any program of the player's, and planted in the moment between
// a walk of the folder and what is done to it: deleting, moving, checking and downloading the game
// folder must leave the folder a link points to untouched, and the link in place. On Windows a link
// is a junction or a symbolic link; under Wine the tests plant Unix links from the Linux side, which
// Wine shows as reparse points when they lead to folders (and as the files themselves when they lead
// to files, so under Wine a file's link is planted as a link to a folder).

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "common/utf8_path.hpp"
#include "packet/impl/download.hpp"
#include "packet/scripted_server.hpp"
#include "packet/wire_bytes.hpp"
#include "platform/folder_entries.hpp"
#include "rest/delete_tree.hpp"
#include "rest/move_tree.hpp"
#include "rest/temp_tree.hpp"
#include "rest/verify_build.hpp"
#include "support/loopback_peer.hpp"
#include "support/md5_of.hpp"
#include "support/test_stream.hpp"

using namespace quill;
using quill::test::TempTree;
namespace fs = std::filesystem;

namespace {

const std::string kOwn = "own";
const std::string kSentinel = "sentinel";
const std::string kServed = "served";

catalogue::Output one_file_build(const std::string& contents) {
    catalogue::Output output;
    output.id = "b1";
    output.files = {catalogue::FileMeta{"../output/b1/a/b/f", static_cast<std::int32_t>(contents.size()), test::md5_of(contents), "f"}};
    return output;
}

config::Settings game_settings(const fs::path& game) {
    config::Settings settings;
    settings.game_dir = utf8_of(game);
    return settings;
}

// The game folder "game" holds a/b/f. The sentinel folder "outside" mirrors it at every depth, so
// whatever a link is followed to, it meets a file of the same name there.
struct LinkScene {
    TempTree tree;
    fs::path game;
    fs::path outside;

    explicit LinkScene(const std::string& name) : tree(fs::temp_directory_path(), name) {
        game = tree.root() / "game";
        outside = tree.root() / "outside";
        tree.write("game/a/b/f", kOwn);
        for (const char* mirror : {"outside/f", "outside/b/f", "outside/a/b/f"}) tree.write(mirror, kSentinel);
    }
};

// Turns `at` (below the game folder) into a link to `target`: the real entry goes aside, out of the
// game folder, and the link takes its name. False when no such link can be made here.
bool swap_for_link(const LinkScene& scene, const fs::path& at, const fs::path& target) {
    fs::rename(at, scene.tree.root() / ("aside-" + at.filename().string()));
    if (!fs::is_directory(target)) {
        std::error_code ec;
        fs::create_symlink(target, at, ec);
        return !ec;
    }
    return test::plant_folder_link(target, at);
}

struct LinkSwap {
    std::string name;
    fs::path at;  // below the game folder; empty: the game folder itself
    fs::path target;  // below the sentinel folder
};

struct LinkAct {
    std::string name;
    // Runs the act on the game folder, calling `swap` between its walk and the act itself; checks
    // what the act answers.
    std::function<void(const LinkScene&, const std::function<void()>& swap, std::ostream& errors, bool game_folder_swapped)> run;
    // Whether the act meets a game folder swapped after it was opened (the check reads on through
    // the folder it holds open and never looks at that name again).
    bool meets_the_game_folder = true;
};

TEST(FolderLinks, ALinkPlantedBetweenTheWalkAndTheActIsNeverFollowed) {
    const std::vector<LinkSwap> swaps{
        // Wine shows a link to a file as that file: there the file gives way to a link to a folder.
        {"a file", "a/b/f", test::kLinksAndPipes ? fs::path("f") : fs::path("b")},
        {"a subfolder", "a/b", ""},
        {"a parent", "a", ""},
        {"the game folder", "", ""},
    };
    rest::ParallelPool pool(2);
    const std::vector<LinkAct> acts{
        {"delete",
         [](const LinkScene& scene, const std::function<void()>& swap, std::ostream& errors, bool) {
             // The link stays, so the game folder does.
             EXPECT_TRUE(rest::recursive_delete(scene.game, errors, swap));
         }},
        {"move",
         [&pool](const LinkScene& scene, const std::function<void()>& swap, std::ostream& errors, bool game_folder_swapped) {
             // A game folder that is a link by the time the move would begin is not moved at all.
             EXPECT_EQ(rest::move_from_to(scene.game, scene.tree.root() / "moved", pool, errors, swap), !game_folder_swapped);
         }},
        {"check",
         [&pool](const LinkScene& scene, const std::function<void()>& swap, std::ostream& errors, bool) {
             // The catalogue's digest is the sentinel's: had it been read, the file would count as right.
             EXPECT_EQ(rest::check_client_updates(one_file_build(kSentinel), game_settings(scene.game), false, pool, errors, swap).size(), 1u);
         },
         false},
        {"download",
         [](const LinkScene& scene, const std::function<void()>& swap, std::ostream& errors, bool game_folder_swapped) {
             // The check walked the folder and found the file needed; the link comes before the download.
             swap();
             using namespace quill::test;
             packet::PauseRegistry pauses;
             const std::vector<catalogue::FileRequest> files{{"../output/b1/a/b/f", static_cast<std::int64_t>(kServed.size())}};
             const auto download = [&](std::uint16_t port) {
                 return packet::client_update(stream_to(port), one_file_build(kServed), game_settings(scene.game), "token", files, pauses,
                                              [](const Json&) {}, errors);
             };
             if (game_folder_swapped) {  // nothing to write into: the download ends before it connects
                 EXPECT_FALSE(download(closed_port()));
                 return;
             }
             ScriptedServer server({{join({{0x01}, {0x01}, {0x01, 0x01}, int64(kServed.size()), int64(kServed.size()), prefixed(kServed),
                                           int64(0)})}});
             EXPECT_FALSE(download(server.port()));
         }},
    };
    for (const LinkAct& act : acts) {
        for (const LinkSwap& swap : swaps) {
            SCOPED_TRACE(act.name + ", " + swap.name + " turned into a link");
            LinkScene scene("folder-link-" + act.name + "-" + std::to_string(&swap - swaps.data()));
            const auto before = test::snapshot(scene.outside);
            const fs::path at = scene.game / swap.at;
            const fs::path link = swap.at.empty() ? scene.game : at;
            bool planted = false;
            std::ostringstream errors;
            act.run(scene, [&] { planted = swap_for_link(scene, swap.at.empty() ? scene.game : at, scene.outside / swap.target); }, errors,
                    swap.at.empty());
            if (!planted) GTEST_SKIP() << "no link can be made here";

            EXPECT_EQ(test::snapshot(scene.outside), before);
            EXPECT_EQ(platform::entry_kind(link), platform::EntryKind::Link);  // left in place
            if (!swap.at.empty() || act.meets_the_game_folder) {
                EXPECT_NE(errors.str().find(": a link, never followed\n"), std::string::npos) << errors.str();
            }
        }
    }
}

}  // namespace
